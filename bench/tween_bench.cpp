// Cost of one frame of the tweening engine: 10,000 running float tweens (a
// fifth of them in looping sequences) advanced by one Update, reported per
// tween, with and without life-token links, with one ease for all or four
// eases interleaved tween by tween (the worst case for the indirect call);
// and the heap allocations per frame once running, counted by the global
// operator new below.
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long long> gAllocations{0};

[[gnu::noinline]] void* Acquire(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) { return Acquire(size); }
void* operator new[](std::size_t size) { return Acquire(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using namespace engine;

constexpr int kTweens = 10000;
constexpr int kSequences = 500;        // of four tweens each: 2,000 tweens in sequences
constexpr int kTweensPerSequence = 4;
constexpr float kFrameSeconds = 1.0f / 60.0f;

const EaseFunction kEases[] = {Ease::OutQuad, Ease::InOutSine, Ease::Linear, Ease::OutBack};

// Everything the tweens drive, and the tweens themselves, all running.
struct Scene {
  TweenManager tweens;
  std::vector<float> values = std::vector<float>(kTweens, 0.0f);
  std::vector<std::shared_ptr<int>> lives;

  Scene(bool linked, int easeCount) {
    tweens.SetAutoPlay(AutoPlay::TweenersOnly);
    int next = 0;
    auto make = [&](float seconds) {
      float* v = &values[next];
      Tween t = tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f + float(next % 7), seconds)
                    .SetEase(kEases[next % easeCount]);
      if (linked) {
        lives.push_back(std::make_shared<int>(next));
        t.SetLink(LifeToken(lives.back()));
      }
      ++next;
      return t;
    };
    for (int s = 0; s < kSequences; ++s) {
      Sequence seq = tweens.Sequence();
      seq.Append(make(0.4f)).Join(make(0.3f)).Append(make(0.5f)).Append(make(0.2f));
      seq.SetLoops(-1, LoopType::Restart).Play();
    }
    while (next < kTweens) make(0.5f + 0.01f * float(next % 150)).SetLoops(-1, LoopType::Yoyo);
    for (int f = 0; f < 10; ++f) tweens.Update(kFrameSeconds, kFrameSeconds);  // all started
  }
};

void BM_TweenFrame(benchmark::State& state) {
  Scene scene(state.range(0) != 0, int(state.range(1)));
  if (scene.tweens.PlayingCount() != kSequences + (kTweens - kSequences * kTweensPerSequence)) {
    state.SkipWithError("not every tween is running");
    return;
  }
  const long long allocationsBefore = gAllocations.load();
  for (auto _ : state) {
    scene.tweens.Update(kFrameSeconds, kFrameSeconds);
    benchmark::DoNotOptimize(scene.values.data());
  }
  const long long allocations = gAllocations.load() - allocationsBefore;
  state.counters["tweens"] = kTweens;
  state.counters["ns_per_tween"] = benchmark::Counter(
      double(state.iterations()) * kTweens, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::OneK::kIs1000);
  state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_TweenFrame)
    ->ArgNames({"linked", "eases"})
    ->ArgsProduct({{0, 1}, {1, 4}})
    ->Unit(benchmark::kMicrosecond);

// Making a tween, playing it to its end and freeing it: the cost a burst of
// new tweens adds to a frame.
void BM_TweenLifetime(benchmark::State& state) {
  TweenManager tweens;
  std::vector<float> values(1000, 0.0f);
  const long long allocationsBefore = gAllocations.load();
  for (auto _ : state) {
    for (float& v : values) tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.0f);
    tweens.Update(kFrameSeconds, kFrameSeconds);  // not advanced yet: made this frame
    tweens.Update(kFrameSeconds, kFrameSeconds);  // ends, auto-killed, freed
  }
  state.counters["ns_per_tween"] = benchmark::Counter(
      double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::OneK::kIs1000);
  state.counters["allocs_per_tween"] =
      double(gAllocations.load() - allocationsBefore) / (double(state.iterations()) * 1000);
}
BENCHMARK(BM_TweenLifetime)->Unit(benchmark::kMicrosecond);

}  // namespace
