// The mixer's cost per second of audio: one stereo music loop and a number of
// mono effects, mixed in blocks as the headless clock (735 frames per 1/60 s)
// and the SDL device (1024 frames) ask for them. Effects at the mixer's rate
// take the copying path; at half the rate, the interpolating one.
#include "engine/audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;

engine::AudioClipPtr Noise(int channels, int rate, double seconds, uint32_t seed) {
  std::vector<float> s(size_t(seconds * rate) * size_t(channels));
  for (auto& v : s) {
    seed = seed * 1664525u + 1013904223u;
    v = float(int32_t(seed) >> 8) / float(1 << 24) * 0.2f;
  }
  return std::make_shared<const engine::AudioClip>("noise", channels, rate, std::move(s));
}

// Mixes one second of audio per iteration with music plus `effects` voices.
void MixOneSecond(benchmark::State& state, int effectRate) {
  const int effects = int(state.range(0));
  const int block = int(state.range(1));
  engine::AudioMixer mixer(kRate);
  int group = mixer.CreateGroup();
  mixer.StartVoice({Noise(2, kRate, 24.0, 1), group, 0.4f, true, 0});
  for (int i = 0; i < effects; ++i) mixer.StartVoice({Noise(1, effectRate, 0.5 + 0.1 * i, 2 + i), 0, 1.0f, true, 0});
  std::vector<float> out(size_t(block) * 2);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += block) {
      mixer.Mix(out.data(), std::min(block, kRate - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["voices"] = effects + 1;
  // Seconds of audio mixed per second of CPU: how much faster than real time.
  state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(state.iterations() * kRate);
}

void BM_MixSecond(benchmark::State& state) { MixOneSecond(state, kRate); }
void BM_MixSecondResampledEffects(benchmark::State& state) { MixOneSecond(state, kRate / 2); }

}  // namespace

BENCHMARK(BM_MixSecond)->ArgsProduct({{0, 7, 31}, {735, 1024}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixSecondResampledEffects)->Args({7, 735})->Args({7, 1024})->Unit(benchmark::kMicrosecond);
