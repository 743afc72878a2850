// The silent device of headless runs: nothing is played; each Advance pulls
// exactly as many frames as the given time holds at the sample rate. The
// fraction of a frame left over is carried into the next call, so the audio
// clock never drifts from the frame clock (at 44100 Hz, 60 frames per second
// give exactly 735 frames each).
#pragma once
#include "engine/audio/AudioDevice.h"

#include <vector>

namespace engine {

// Output for headless runs, driven by the frame clock.
class SilentAudioDevice : public AudioDevice {
public:
  bool Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) override;
  void Close() override { pull_ = nullptr; }
  bool pullsByItself() const override { return false; }
  void Advance(double seconds) override;

private:
  Pull pull_;
  int sampleRate_ = 44100;
  int blockFrames_ = 1024;
  double remainder_ = 0;  // frames owed but not yet pulled (< 1)
  std::vector<float> scratch_;
};

}  // namespace engine
