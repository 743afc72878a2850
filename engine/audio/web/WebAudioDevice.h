// The browser's output: a Web Audio context whose script processor pulls
// each block from the mixer on the page's main thread (the browser build has
// no threads). Browsers start a page's audio only after a gesture: the
// context is resumed by the first touch, click or key. Until then nothing is
// pulled, so the audio clock stands still. Browser build only.
#pragma once
#include "engine/audio/AudioDevice.h"

#include <vector>

namespace engine {

// Output through Web Audio.
class WebAudioDevice : public AudioDevice {
public:
  ~WebAudioDevice() override { Close(); }
  bool Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) override;
  void Close() override;
  bool pullsByItself() const override { return true; }

  // The page's processor asks for `frames` interleaved stereo frames.
  float* PullBlock(int frames);

private:
  Pull pull_;
  std::vector<float> block_;
  bool open_ = false;
};

}  // namespace engine
