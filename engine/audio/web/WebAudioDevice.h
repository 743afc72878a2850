// The browser's output: a Web Audio context whose AudioWorklet plays the
// blocks the mixer renders a little ahead on the page's main thread (the
// browser build has no threads), or, in browsers without AudioWorklet, a
// script processor that pulls each block itself. Browsers start a page's
// audio only after a gesture: the context is made (if it was not yet) and
// resumed by the first touch, click or key. Until then the mixer renders
// only its lead, so the audio clock stands still. Browser build only.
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

  // Has the open output make its Web Audio context when the page is next
  // idle, rather than at the first gesture (making one takes the page's
  // thread a while: called once the first screen shows).
  static void MakeOutputSoon();

  // The page's output asks for `frames` interleaved stereo frames.
  float* PullBlock(int frames);

private:
  Pull pull_;
  std::vector<float> block_;
  bool open_ = false;
};

}  // namespace engine
