// Audio sources: the component that plays clips. A source has one track (its
// clip, played by Play or PlayScheduled, looping or not) and any number of
// one-shot voices that overlap; volume, mute and pause apply to all of them.
// It asks the world's AudioSystem for voices on first use; without one it
// keeps its settings and plays nothing. Destroying or disabling the source
// stops its voices. Sources are mixed in 2D: spatialBlend is kept for the
// scenes but does not pan or attenuate.
#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEvent.h"
#include "engine/core/Object.h"

#include <memory>

namespace engine {

class AudioMixer;
class AudioSystem;

// Plays sounds for one scene object.
class AudioSource : public Component {
public:
  AudioSource() = default;
  // A copy carries the settings and clip, not the playing voices.
  AudioSource(const AudioSource& other);
  AudioSource& operator=(const AudioSource&) = delete;
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  // The clip that Play starts next; a playing track goes on until replaced.
  void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to [0, 1]
  bool mute() const { return mute_; }
  // A muted source keeps playing silently.
  void SetMute(bool mute);
  // The track is scheduled or sounding and the source is not paused.
  bool isPlaying() const;
  float spatialBlend = 0;  // 0 = 2D, 1 = 3D; always mixed as 2D

  // Starts the clip from its beginning at once.
  void Play();
  // Starts the clip at `audioClockTime` (seconds on the AudioSystem's
  // dspTime clock), to the sample. A track still sounding is replaced at
  // that moment; a paused one is dropped now.
  void PlayScheduled(double audioClockTime);
  void Pause();
  void UnPause();
  // Stops the track and the one-shots.
  void Stop();
  // Plays `clip` once at volume() * volumeScale, overlapping whatever sounds.
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1);

  void OnDisable() override;
  void OnDestroy() override;

private:
  // The mixer, with this source's voice group made on first use; null when
  // the world has no AudioSystem.
  std::shared_ptr<AudioMixer> Mixer();
  AudioSystem* System() const;
  void StopVoices();
  void Report(AudioEvent::Kind kind, const AudioClipPtr& clip, double at);

  AudioClipPtr clip_;
  bool loop_ = false;
  float volume_ = 1;
  bool mute_ = false;
  bool paused_ = false;
  std::weak_ptr<AudioMixer> mixer_;
  int group_ = 0;
  int voice_ = 0;
};

}  // namespace engine
