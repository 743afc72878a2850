// SilentAudioDevice: frame counting with carried remainder.
#include "engine/audio/SilentAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Slack for sums such as 735.0000000001 or 734.9999999999 frames.
constexpr double kFrameSlack = 1e-6;
}  // namespace

// Starts with no frames owed and sizes the scratch block to two samples per frame, the most one
// pull may fill.
bool SilentAudioDevice::Open(int sampleRate, int bufferFrames, Pull pull, std::string* /*error*/) {
  pull_ = std::move(pull);
  sampleRate_ = sampleRate;
  blockFrames_ = std::max(1, bufferFrames);
  remainder_ = 0;
  scratch_.assign(size_t(blockFrames_) * 2, 0.0f);
  return true;
}

void SilentAudioDevice::Advance(double seconds) {
  if (!pull_ || !(seconds > 0)) return;
  double owed = remainder_ + seconds * sampleRate_;
  // With 734.9999999999 owed the slack gives 735, not 734, and the remainder turns slightly
  // negative, so the next call takes the difference back.
  long long frames = (long long)std::floor(owed + kFrameSlack);
  remainder_ = owed - double(frames);
  while (frames > 0) {
    int n = int(std::min<long long>(frames, blockFrames_));
    pull_(scratch_.data(), n);
    frames -= n;
  }
}

}  // namespace engine
