// BuildSoundManager: the catalogues of the boot scene and their clips. Clips
// are shared between worlds of one process (they are immutable), so a
// relaunch or a second test world does not decode the files again.
#include "game/core/SoundManagerBuilder.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "game/core/SoundManager.h"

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

engine::AudioClipPtr LoadSound(const engine::Assets& assets, const std::string& id) {
  const std::string relative = "sounds/" + id + ".wav";
  auto path = assets.Find(relative);
  if (path.empty()) {
    engine::Log::Warning("[audio] no sound asset " + relative);
    return nullptr;
  }
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<const engine::AudioClip>> cache;
  std::lock_guard lock(mutex);
  if (auto clip = cache[path].lock()) return clip;
  std::string error;
  auto clip = engine::AudioClip::Load(path, &error);
  if (!clip) {
    engine::Log::Warning("[audio] " + error);
    return nullptr;
  }
  cache[path] = clip;
  return clip;
}

template <size_t N>
std::vector<SoundManager::Sound> Catalogue(const engine::Assets& assets, const char* const (&ids)[N]) {
  std::vector<SoundManager::Sound> list;
  for (const char* id : ids) list.push_back({id, LoadSound(assets, id)});
  return list;
}

}  // namespace

void BuildSoundManager(engine::World& world, engine::GameObject& root) {
  if (!world.Get<engine::AudioSystem>()) world.Emplace<engine::AudioSystem>(world);
  root.AddComponent<engine::AudioSource>();
  auto* manager = root.AddComponent<SoundManager>();
  manager->bgms = Catalogue(world.assets(), kMusicIds);
  manager->sounds = Catalogue(world.assets(), kEffectIds);
}

}  // namespace Kavuri::Pondra
