// The desktop output: an SDL2 audio device in float32 stereo whose callback
// pulls each block from the mixer on SDL's audio thread.
#pragma once
#include "engine/audio/AudioDevice.h"

#include <cstdint>

namespace engine {

// Output through the SDL2 audio device.
class SdlAudioDevice : public AudioDevice {
public:
  ~SdlAudioDevice() override { Close(); }
  bool Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) override;
  void Close() override;
  bool pullsByItself() const override { return true; }

private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  Pull pull_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace engine
