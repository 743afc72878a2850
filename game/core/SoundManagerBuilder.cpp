// BuildSoundManager: the catalogues of the boot scene and their clips. Clips
// are shared between worlds of one process (they are immutable), so a
// relaunch or a second test world does not decode the files again; the files
// of one catalogue are decoded in parallel. The music is streamed from its
// files while it plays; the effects are held in memory where their files are
// complete before the game starts, and streamed too where they are filled in
// afterwards (EffectsStreamed).
#include "game/core/SoundManagerBuilder.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/base/SideBySide.h"
#include "engine/core/World.h"
#include "game/core/SoundManager.h"

#include <functional>
#include <map>
#include <mutex>

namespace Kavuri::Pondra {
namespace {

const char* const kMusicIds[] = {"title", "matching", "driving"};
const char* const kEffectIds[] = {
    "button",          "button_main",      "button_cancel",  "button_toggle",  "matching_grab",
    "matching_correct", "matching_complete", "driving_speedup", "driving_collide", "driving_collide_l",
    "driving_horn_s",  "driving_horn_m",   "driving_horn_l",
};

// The clip of one sound id, made once per process (streamed from its file
// when `stream`); a failure is a warning for the caller to log (on the main
// thread, where the trace is).
engine::AudioClipPtr LoadSound(const engine::Assets& assets, const std::string& id, bool stream,
                               std::string* warning) {
  const std::string relative = "sounds/" + id + ".wav";
  auto path = assets.Find(relative);
  if (path.empty()) {
    *warning = "[audio] no sound asset " + relative;
    return nullptr;
  }
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<const engine::AudioClip>> cache;
  {
    std::lock_guard lock(mutex);
    if (auto clip = cache[path].lock()) return clip;
  }
  std::string error;
  auto clip = stream ? engine::AudioClip::Stream(path, &error) : engine::AudioClip::Load(path, &error);
  if (!clip) {
    *warning = "[audio] " + error;
    return nullptr;
  }
  std::lock_guard lock(mutex);
  if (auto first = cache[path].lock()) return first;  // decoded meanwhile by another world
  cache[path] = clip;
  return clip;
}

// The clips are decoded side by side (the music takes most of the start-up
// otherwise; one after the other where the platform has no threads); the
// catalogue keeps the ids' order.
template <size_t N>
std::vector<SoundManager::Sound> Catalogue(const engine::Assets& assets, const char* const (&ids)[N], bool stream) {
  struct Loaded {
    engine::AudioClipPtr clip;
    std::string warning;
  };
  std::vector<Loaded> loaded(N);
  std::vector<std::function<void()>> loads;
  for (size_t i = 0; i < N; ++i)
    loads.push_back([&assets, stream, &l = loaded[i], name = std::string(ids[i])] {
      l.clip = LoadSound(assets, name, stream, &l.warning);
    });
  engine::RunSideBySide(std::move(loads));
  std::vector<SoundManager::Sound> list;
  for (size_t i = 0; i < N; ++i) {
    if (!loaded[i].warning.empty()) engine::Log::Warning(loaded[i].warning);
    list.push_back({ids[i], loaded[i].clip});
  }
  return list;
}

}  // namespace

const std::vector<std::string>& MusicSoundIds() {
  static const std::vector<std::string> ids(std::begin(kMusicIds), std::end(kMusicIds));
  return ids;
}

const std::vector<std::string>& EffectSoundIds() {
  static const std::vector<std::string> ids(std::begin(kEffectIds), std::end(kEffectIds));
  return ids;
}

void BuildSoundManager(engine::World& world, engine::GameObject& root) {
  if (!world.Get<engine::AudioSystem>()) world.Emplace<engine::AudioSystem>(world);
  root.AddComponent<engine::AudioSource>();
  auto* manager = root.AddComponent<SoundManager>();
  manager->bgms = Catalogue(world.assets(), kMusicIds, true);
  manager->sounds = Catalogue(world.assets(), kEffectIds, EffectsStreamed());
}

}  // namespace Kavuri::Pondra
