// The sound manager of the boot scene: background music and sound effects
// played from two catalogues of clips keyed by short ids ("title",
// "button_main", ...). The music plays on the audio source already on its
// object; the effects on a second, 2D source it adds on its first frame.
// Requests reach it only through GameManager, which gates them by the
// player's settings. Each request that reaches an audio source is traced as
// a "sound" event.
#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/WorldLocal.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class AudioSource;
}

namespace Kavuri::Pondra {

// Plays the game's music and sound effects by id.
class SoundManager : public engine::Component {
public:
  // One catalogue entry.
  struct Sound {
    std::string id;
    engine::AudioClipPtr clip;
  };

  // Each world has its own.
  static inline engine::WorldLocal<float> normalVolume{0.4f};  // every music track
  static inline engine::WorldLocal<float> quietVolume{0.1f};   // a lower music volume that nothing applies

  // The manager's own switch for effects (scene-set; the game never changes it).
  bool isSEOn = true;
  // Scene-set catalogues; ids are unique within each.
  std::vector<Sound> bgms;
  std::vector<Sound> sounds;

  // The clip of `id`, null when the catalogue has none.
  engine::AudioClipPtr GetBgmAudioClip(const std::string& id) const;
  engine::AudioClipPtr GetSoundAudioClip(const std::string& id) const;

  // Starts music `id` looping at normalVolume, `delay` seconds later on the
  // audio clock; the track already playing (or muted) is left running.
  void playBGM(const std::string& id, float delay);
  void stopBGM();
  void pauseBGM();
  void unpauseBGM();
  // The track keeps running silently and still counts as playing.
  void muteBGM();
  void unmuteBGM();

  // Adds the effects source (first frame).
  void initSE();
  // Plays effect `id` once at `volume`, over effects still sounding.
  void playSE(const std::string& id, float volume);
  // Plays effect `id` after `delaySec` seconds of game time if the switch
  // is still on then.
  void playSEDelay(const std::string& id, float delaySec, float volume);

  void Awake() override;
  void Start() override;

private:
  engine::Task PlaySEAfter(std::string id, float delaySec, float volume);
  void TraceSound(const char* op, const std::string& id);

  engine::Ref<engine::AudioSource> bgmAudioSource;
  engine::Ref<engine::AudioSource> seAudioSource;
  std::unordered_map<std::string, engine::AudioClipPtr> bgmDic;
  std::unordered_map<std::string, engine::AudioClipPtr> soundDic;
  std::string bgmId;  // the id last handed to the music source
};

}  // namespace Kavuri::Pondra
