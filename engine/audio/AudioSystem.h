// The world's audio service: owns the mixer, the output device and the
// optional recording of everything mixed. Audio sources find it through
// world.Get<AudioSystem>(). In headless worlds (or when no SDL device can be
// opened) the output is silent and the audio clock advances with the frames:
// the service runs as a late-phase system and mixes exactly the frame's real
// time each frame, so a headless run hears (and can record) what a player
// would, deterministically.
#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEvent.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/World.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

struct AudioSystemConfig {
  enum class Output {
    Auto,    // silent in headless worlds, else the SDL device
    Silent,  // frame-clock driven, nothing played
    Device,  // the SDL device (falls back to Silent when it cannot open)
  };
  Output output = Output::Auto;
  int sampleRate = 44100;        // Hz, stereo
  int bufferFrames = 1024;       // device block, frames (23 ms at 44100 Hz)
  // Silent output: advance with each frame's real delta. Turn off to drive
  // AdvanceHeadless by hand.
  bool advanceWithFrames = true;
};

// Mixer, device and recorder of one world.
class AudioSystem : public System {
public:
  explicit AudioSystem(World& world, AudioSystemConfig config = {});
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioMixer& mixer() { return *mixer_; }
  const std::shared_ptr<AudioMixer>& sharedMixer() const { return mixer_; }
  int sampleRate() const { return mixer_->sampleRate(); }
  double dspTime() const { return mixer_->dspTime(); }  // the audio clock, seconds
  // True when the SDL device plays; false for silent, frame-driven output.
  bool playsOnDevice() const { return device_->pullsByItself(); }

  // Silent output: mixes exactly `seconds` of audio, carrying fractions of a
  // frame over to the next call. Does nothing while the device plays.
  void AdvanceHeadless(double seconds);

  // Writes everything mixed from now on to a 16-bit stereo WAV file (silent
  // output mixes only while it records; before, the voices just move on and
  // the limiter rests); false
  // with *error set when the file cannot be made. A recording already running
  // is finished first.
  bool StartRecording(const std::filesystem::path& file, std::string* error = nullptr);
  // Completes the file's header; false when writing failed.
  bool StopRecording();
  bool recording() const;

  // Called on the main thread for each request an audio source receives.
  std::function<void(const AudioEvent&)> onEvent;
  void Notify(const AudioEvent& event) {
    if (onEvent) onEvent(event);
  }

  // The device's pull: mixes `frames` into `out` and records them.
  void Render(float* out, int frames);
  void Run(World& world, FramePhase phase) override;

private:
  // The silent device's pull: Render while recording, else the voices only
  // move on.
  void RenderSilent(float* out, int frames);

  World& world_;
  std::shared_ptr<AudioMixer> mixer_;
  std::unique_ptr<AudioDevice> device_;
  bool registered_ = false;
  bool advanceWithFrames_ = true;
  mutable std::mutex recordMutex_;
  WavWriter recorder_;
};

}  // namespace engine
