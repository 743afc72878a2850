// Audio output devices: where mixed blocks go. A device either pulls blocks
// by itself in real time (the SDL device on its own thread, Web Audio on the
// page's) or is driven by the caller's clock through Advance (the silent
// device of headless runs).
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

// An output that asks for interleaved stereo float32 blocks.
class AudioDevice {
public:
  using Pull = std::function<void(float* interleavedStereo, int frames)>;

  virtual ~AudioDevice() = default;
  // Starts asking `pull` for audio; false with *error set when it cannot.
  virtual bool Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) = 0;
  virtual void Close() = 0;
  // True when the device pulls on its own; false when Advance drives it.
  virtual bool pullsByItself() const = 0;
  // Frame-clock devices: pull exactly `seconds` worth of frames.
  virtual void Advance(double /*seconds*/) {}
};

// The platform's sound output (not yet open): SDL's audio device on the
// desktop (SdlAudioDevice), Web Audio in the browser (WebAudioDevice).
std::unique_ptr<AudioDevice> CreateAudioDevice();

}  // namespace engine
