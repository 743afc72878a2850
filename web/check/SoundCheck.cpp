// The sound check decodes two of the game's sounds, no more, with the
// engine's BrowserSounds as the game's page loads its music: the music's
// file reserved first (silent, at its final length) with a clip and a voice's
// reader made on it, then the music and an effect decoded into the page's
// file system. The clips are read back (the effect decoded whole, the music
// streamed, the clip made before its samples were there), the effect is mixed
// offline, and the music plays through the mixer and Web Audio once the
// page's audio runs. The game's page decodes all of them itself
// (game/core/web/BrowserSoundLoading), which web/test/game.test.mjs checks.
#include "web/check/SoundCheck.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/web/BrowserSounds.h"
#include "engine/core/Task.h"
#include "engine/core/World.h"

#include <emscripten.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace web_check {
namespace {

constexpr const char* kSource = "sounds";
constexpr const char* kFolder = "/assets/sounds";
// The two sounds the check decodes: an effect, held whole, and a music
// track, streamed.
constexpr const char* kEffect = "button_main";
constexpr const char* kMusic = "title";
std::string PathOf(const std::string& id) { return std::string(kFolder) + "/" + id + ".wav"; }

// Root mean square of every sample of the clip, streamed ones read a window
// at a time.
double Rms(const engine::AudioClip& clip) {
  const long long values = clip.samples() * clip.channels();
  if (values == 0) return 0;
  double sum = 0;
  if (const int16_t* d = clip.pcm16Data()) {
    for (long long i = 0; i < values; ++i) sum += double(d[i]) * d[i];
  } else if (clip.storage() == engine::AudioClip::Storage::Streamed) {
    engine::AudioClip::Reader reader(clip);
    for (long long f = 0; f < clip.samples();) {
      long long n = 0;
      const int16_t* d = reader.Frames(f, &n);
      for (long long i = 0; i < n * clip.channels(); ++i) sum += double(d[i]) * d[i];
      f += n;
    }
  } else {
    for (long long f = 0; f < clip.samples(); ++f)
      for (int c = 0; c < clip.channels(); ++c) sum += double(clip.At(f, c)) * clip.At(f, c) * 32768.0 * 32768.0;
  }
  return std::sqrt(sum / double(values)) / 32768.0;
}

const char* StorageName(engine::AudioClip::Storage s) {
  switch (s) {
    case engine::AudioClip::Storage::Float: return "float";
    case engine::AudioClip::Storage::Pcm16: return "pcm16";
    case engine::AudioClip::Storage::Streamed: return "streamed";
  }
  return "?";
}

nlohmann::json Describe(const std::vector<engine::BrowserSounds::Sound>& sounds) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& s : sounds)
    list.push_back({{"id", s.id}, {"ok", s.ok}, {"channels", s.channels}, {"frames", s.frames},
                    {"ms", std::round(s.milliseconds)}, {"error", s.error}});
  return list;
}

class SoundCheck final : public engine::Component {
public:
  void Start() override { StartTask(Run()); }

private:
  struct Request {
    bool ended = false;
    std::vector<engine::BrowserSounds::Sound> sounds;
  };

  static constexpr long long kWindowAt = 10 * engine::BrowserSounds::kRate;  // ten seconds in

  // RMS of the window of frames the reader holds from `frame` on.
  static double WindowRms(engine::AudioClip::Reader& reader, int channels, long long frame) {
    long long n = 0;
    const int16_t* d = reader.Frames(frame, &n);
    double sum = 0;
    for (long long i = 0; i < n * channels; ++i) sum += double(d[i]) * d[i];
    return n ? std::sqrt(sum / double(n * channels)) / 32768.0 : 0;
  }

  // Starts `call` and waits for its callback.
  template <typename Call>
  static std::shared_ptr<Request> Begin(Call call, const std::vector<std::string>& ids) {
    auto r = std::make_shared<Request>();
    call(kSource, kFolder, ids, [r](const std::vector<engine::BrowserSounds::Sound>& sounds) {
      r->sounds = sounds;
      r->ended = true;
    });
    return r;
  }

  void TraceClip(const char* name, const char* id, const engine::AudioClipPtr& clip, const std::string& error) {
    if (!clip) {
      world().Trace("web_check", {{"event", "sounds_clip"}, {"clip", name}, {"id", id}, {"error", error}});
      return;
    }
    world().Trace("web_check", {{"event", "sounds_clip"},
                                {"clip", name},
                                {"id", id},
                                {"channels", clip->channels()},
                                {"frequency", clip->frequency()},
                                {"frames", clip->samples()},
                                {"storage", StorageName(clip->storage())},
                                {"held_bytes", clip->heldBytes()},
                                {"rms", Rms(*clip)}});
  }

  engine::Task Run() {
    engine::World& w = world();
    // The music's file reserved first, and a clip and a voice's reader made
    // on it before its samples are there, as the game's music catalogue
    // streams the play scenes' music while it is decoded.
    auto reserved = Begin(engine::BrowserSounds::Reserve, {kMusic});
    co_await engine::WaitUntil{[reserved] { return reserved->ended; }};
    std::string error;
    auto early = engine::AudioClip::Stream(PathOf(kMusic), &error);
    std::shared_ptr<engine::AudioClip::Reader> reader;
    if (early) {
      reader = std::make_shared<engine::AudioClip::Reader>(*early);
      long long n = 0;
      reader->Frames(0, &n);
    }
    w.Trace("web_check", {{"event", "sounds_reserved"}, {"sounds", Describe(reserved->sounds)},
                          {"frames", early ? early->samples() : 0}, {"rms_before", early ? Rms(*early) : -1}});

    // Then the effect and the music decoded into their files.
    const double begin = emscripten_get_now();
    auto decoded = Begin(engine::BrowserSounds::Decode, {kEffect, kMusic});
    co_await engine::WaitUntil{[decoded] { return decoded->ended; }};
    w.Trace("web_check", {{"event", "sounds_decoded"}, {"ms", std::round(emscripten_get_now() - begin)},
                          {"sounds", Describe(decoded->sounds)}});

    // Failures come back as sounds that are not ok, with a reason.
    auto unknown = Begin(engine::BrowserSounds::Decode, {"no_such_sound"});
    auto elsewhere = std::make_shared<Request>();
    engine::BrowserSounds::Decode("no_such_folder", kFolder, {kMusic},
                                  [elsewhere](const std::vector<engine::BrowserSounds::Sound>& sounds) {
                                    elsewhere->sounds = sounds;
                                    elsewhere->ended = true;
                                  });
    co_await engine::WaitUntil{[unknown, elsewhere] { return unknown->ended && elsewhere->ended; }};
    w.Trace("web_check", {{"event", "sounds_failed"}, {"unknown", Describe(unknown->sounds)},
                          {"elsewhere", Describe(elsewhere->sounds)}});

    auto effect = engine::AudioClip::Load(PathOf(kEffect), &error);
    TraceClip("effect", kEffect, effect, error);
    auto music = engine::AudioClip::Stream(PathOf(kMusic), &error);
    TraceClip("music", kMusic, music, error);
    TraceClip("reserved", kMusic, early, "");
    // A voice's reader opened on the reserved file reads the real samples
    // once its window moves on.
    if (reader)
      w.Trace("web_check", {{"event", "sounds_open_reader"}, {"id", kMusic}, {"frame", kWindowAt},
                            {"frames", engine::AudioClip::Reader::kWindowFrames},
                            {"rms", WindowRms(*reader, early->channels(), kWindowAt)}});

    // The effect through a mixer of its own: a mono clip at full volume
    // sounds the same on both channels.
    if (effect) {
      engine::AudioMixer mixer(engine::BrowserSounds::kRate);
      mixer.StartVoice({effect});
      std::vector<float> out(size_t(effect->samples()) * 2);
      mixer.Mix(out.data(), int(effect->samples()));
      double left = 0, right = 0;
      for (size_t i = 0; i < out.size(); i += 2) {
        left += double(out[i]) * out[i];
        right += double(out[i + 1]) * out[i + 1];
      }
      w.Trace("web_check", {{"event", "sounds_mixed"},
                            {"id", kEffect},
                            {"rms_left", std::sqrt(left / double(effect->samples()))},
                            {"rms_right", std::sqrt(right / double(effect->samples()))}});
    }

    // The music out of the page: streamed from the file system while
    // Web Audio pulls the mixer (from the first touch on).
    auto* system = w.Get<engine::AudioSystem>();
    auto* source = GetComponent<engine::AudioSource>();
    if (!music || !system || !source) co_return;
    source->SetClip(music);
    source->SetLoop(true);
    source->SetVolume(0.3f);
    source->Play();
    const double start = system->dspTime();
    co_await engine::WaitUntil{[system, start] { return system->dspTime() >= start + 1.0; }};
    w.Trace("web_check", {{"event", "sounds_playing"}, {"id", kMusic}, {"playing", source->isPlaying()},
                          {"audio_seconds", system->dspTime() - start}});
  }
};

}  // namespace

void StartSoundCheck(engine::World& world) {
  engine::GameObject* object = world.CreateObject("sound_check");
  object->AddComponent<engine::AudioSource>();
  object->AddComponent<SoundCheck>();
}

}  // namespace web_check
