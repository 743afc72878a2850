// The mixer's cost per second of audio: one stereo music loop and a number of
// mono effects, mixed in blocks as the headless clock (735 frames per 1/60 s)
// and the SDL device (1024 frames) ask for them. Effects at the mixer's rate
// take the copying path; at half the rate, the interpolating one. The
// "AsTheGameHolds" cases keep the effects as 16-bit samples and stream the
// music from a WAV file, as the game does.
#include "engine/audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>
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

// The same noise as 16-bit samples.
engine::AudioClipPtr Noise16(int channels, int rate, double seconds, uint32_t seed) {
  auto f = Noise(channels, rate, seconds, seed);
  std::vector<int16_t> s(size_t(f->samples() * channels));
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(f->At((long long)(i) / channels, int(i % channels)) * 32767);
  return std::make_shared<const engine::AudioClip>("noise", channels, rate, std::move(s));
}

// A 16-bit stereo WAV of noise in the temp directory, removed at exit.
struct NoiseFile {
  std::filesystem::path path;
  NoiseFile(double seconds) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pondra-bench-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path = pattern;
    auto clip = Noise16(2, kRate, seconds, 1);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto u32 = [f](uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc(int(v >> (8 * i)) & 255, f); };
    auto u16 = [f](uint32_t v) { for (int i = 0; i < 2; ++i) std::fputc(int(v >> (8 * i)) & 255, f); };
    const uint32_t bytes = uint32_t(clip->samples() * 4);
    std::fputs("RIFF", f), u32(36 + bytes), std::fputs("WAVEfmt ", f), u32(16), u16(1), u16(2), u32(kRate),
        u32(kRate * 4), u16(4), u16(16), std::fputs("data", f), u32(bytes);
    std::fwrite(clip->pcm16Data(), 2, size_t(clip->samples() * 2), f);
    std::fclose(f);
  }
  ~NoiseFile() { std::filesystem::remove(path); }
};

// Mixes one second of audio per iteration with music plus `effects` voices.
void MixOneSecond(benchmark::State& state, int effectRate, bool asTheGameHolds = false) {
  const int effects = int(state.range(0));
  const int block = int(state.range(1));
  engine::AudioMixer mixer(kRate);
  int group = mixer.CreateGroup();
  static NoiseFile musicFile(24.0);
  mixer.StartVoice({asTheGameHolds ? engine::AudioClip::Stream(musicFile.path) : Noise(2, kRate, 24.0, 1), group,
                    0.4f, true, 0});
  for (int i = 0; i < effects; ++i)
    mixer.StartVoice({asTheGameHolds ? Noise16(1, effectRate, 0.5 + 0.1 * i, 2 + i) : Noise(1, effectRate, 0.5 + 0.1 * i, 2 + i),
                      0, 1.0f, true, 0});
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
void BM_MixSecondAsTheGameHolds(benchmark::State& state) { MixOneSecond(state, kRate, true); }
void BM_MixSecondAsTheGameHoldsResampledEffects(benchmark::State& state) { MixOneSecond(state, kRate / 2, true); }

}  // namespace

BENCHMARK(BM_MixSecond)->ArgsProduct({{0, 7, 31}, {735, 1024}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixSecondResampledEffects)->Args({7, 735})->Args({7, 1024})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixSecondAsTheGameHolds)->ArgsProduct({{0, 7, 31}, {735, 1024}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixSecondAsTheGameHoldsResampledEffects)->Args({7, 735})->Args({7, 1024})->Unit(benchmark::kMicrosecond);
