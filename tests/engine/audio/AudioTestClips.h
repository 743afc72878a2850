// Clips with known content for the audio tests: constant levels and ramps
// whose value tells which frame of the clip is sounding.
#pragma once
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <memory>
#include <vector>

namespace audio_test {

constexpr int kRate = 44100;

inline engine::AudioClipPtr Constant(float level, long long frames, int rate = kRate) {
  return std::make_shared<const engine::AudioClip>("constant", 1, rate, std::vector<float>(size_t(frames), level));
}

// Frame i holds RampValue(i, frames): never zero, rising through the clip,
// and under the mixer's limiter ceiling, so that it comes out as it went in.
inline float RampValue(long long i, long long frames) { return 0.1f + 0.7f * float(i) / float(frames); }

inline engine::AudioClipPtr Ramp(long long frames, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (long long i = 0; i < frames; ++i) s[size_t(i)] = RampValue(i, frames);
  return std::make_shared<const engine::AudioClip>("ramp", 1, rate, std::move(s));
}

// A mono sine of `hz` at peak `level`.
inline engine::AudioClipPtr Sine(float level, double hz, long long frames, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (long long i = 0; i < frames; ++i) s[size_t(i)] = level * float(std::sin(6.283185307179586 * hz * double(i) / rate));
  return std::make_shared<const engine::AudioClip>("sine", 1, rate, std::move(s));
}

}  // namespace audio_test
