// SdlAudioDevice: SDL audio subsystem set-up and the pulling callback.
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

namespace engine {

// Opens SDL's audio subsystem and one device, whose callback passes SDL's buffer straight to
// pull_. Open begins with Close, so it can be called again, and a failed Open leaves nothing held.
std::unique_ptr<AudioDevice> CreateAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

bool SdlAudioDevice::Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("SDL audio init failed: ") + SDL_GetError();
    return false;
  }
  subsystem_ = true;
  // Set before the device exists, since the callback reads it without a lock.
  pull_ = std::move(pull);
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = Uint16(bufferFrames);
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    if (error) *error = std::string("SDL_OpenAudioDevice failed: ") + SDL_GetError();
    // Gives the subsystem back; the error text is taken first, as later SDL calls may change it.
    Close();
    return false;
  }
  // SDL opens devices paused; callbacks start here.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // The device goes before its subsystem, and pull_ last, when no callback can still use it.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  pull_ = nullptr;
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // Two floats make 8 bytes a frame, so 8192 bytes are 1024 frames.
  int frames = bytes / int(2 * sizeof(float));
  device->pull_(reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine
