// AudioSystem: device choice with fallback, frame-driven mixing, recording.
#include "engine/audio/AudioSystem.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/base/Log.h"

namespace engine {

// Chooses an output once, at construction, and routes its pulls through the mixer to the recorder.
// An SDL device pulls through Render on its own thread; the silent one pulls through RenderSilent
// when AdvanceHeadless hands it time, from Run or by hand. recordMutex_ guards the recorder
// between the pulling side and the recording calls.
AudioSystem::AudioSystem(World& world, AudioSystemConfig config)
    : world_(world),
      mixer_(std::make_shared<AudioMixer>(config.sampleRate)),
      advanceWithFrames_(config.advanceWithFrames) {
  using Output = AudioSystemConfig::Output;
  bool wantDevice = config.output == Output::Device || (config.output == Output::Auto && !world.headless());
  auto pull = [this](float* out, int frames) { Render(out, frames); };
  if (wantDevice) {
    auto device = CreateAudioDevice();
    std::string error;
    // Pulls can begin before Open returns, while device_ is still null; Render uses only the mixer
    // and the recorder.
    if (device->Open(config.sampleRate, config.bufferFrames, pull, &error)) {
      device_ = std::move(device);
    } else {
      Log::Warning("[audio] " + error + "; using silent output");
    }
  }
  // Reached both when silence was chosen and when the device failed to open.
  if (!device_) {
    device_ = std::make_unique<SilentAudioDevice>();
    device_->Open(config.sampleRate, config.bufferFrames, [this](float* out, int frames) { RenderSilent(out, frames); },
                  nullptr);
    if (advanceWithFrames_) {
      world_.AddSystem(FramePhase::Late, this);
      registered_ = true;
    }
  }
}

AudioSystem::~AudioSystem() {
  if (registered_) world_.RemoveSystem(this);
  // Must come first: a late pull would write to a recorder being closed, and the recorder and its
  // mutex are destroyed before device_.
  device_->Close();  // no pull after this point
  StopRecording();
}

void AudioSystem::AdvanceHeadless(double seconds) {
  if (!device_->pullsByItself()) device_->Advance(seconds);
}

void AudioSystem::Run(World& world, FramePhase phase) {
  if (phase == FramePhase::Late) AdvanceHeadless(world.time().unscaledDeltaTime);
}

void AudioSystem::Render(float* out, int frames) {
  mixer_->Mix(out, frames);
  // Taken after mixing, so a recording call waits at most for the write, not for the mix.
  std::lock_guard lock(recordMutex_);
  if (recorder_.isOpen()) recorder_.Write(out, size_t(frames));
}

void AudioSystem::RenderSilent(float* out, int frames) {
  // Held for the whole block, so a recording cannot start or stop between the choice to mix and
  // the write.
  std::lock_guard lock(recordMutex_);
  // Nobody hears the mix: the voices only move on (what sounds, starts and
  // ends does so on the same frame).
  if (!recorder_.isOpen()) {
    mixer_->Advance(frames);
    return;
  }
  mixer_->Mix(out, frames);
  recorder_.Write(out, size_t(frames));
}

bool AudioSystem::StartRecording(const std::filesystem::path& file, std::string* error) {
  std::lock_guard lock(recordMutex_);
  // The running recording ends even if the new file then fails to open.
  recorder_.Close();
  std::string why;
  if (!recorder_.Open(file, AudioMixer::kChannels, mixer_->sampleRate(), &why)) {
    Log::Warning("[audio] recording: " + why);
    if (error) *error = why;
    return false;
  }
  return true;
}

bool AudioSystem::StopRecording() {
  std::lock_guard lock(recordMutex_);
  return recorder_.Close();
}

bool AudioSystem::recording() const {
  std::lock_guard lock(recordMutex_);
  return recorder_.isOpen();
}

}  // namespace engine
