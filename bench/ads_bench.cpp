// The ad network's cost to the frame: an idle network's per-frame check, one
// event's round trip (raised on the network's thread, the headless frame
// waiting for it), and the draw list with the test interstitial on screen.
#include "engine/backends/Backend.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/sdk/AdNetwork.h"
#include "engine/ui/RenderSystem.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {
using namespace engine;

std::unique_ptr<World> MakeWorld() {
  Log::SetEcho(false);
  auto world = std::make_unique<World>(WorldConfig{});
  world->MakeCurrent();
  InstallEngineServices(*world);
  return world;
}

void BM_FrameWithoutAdNetwork(benchmark::State& state) {
  auto world = MakeWorld();
  for (auto _ : state) world->Step(1.0 / 60);
}
BENCHMARK(BM_FrameWithoutAdNetwork);

void BM_FrameWithIdleAdNetwork(benchmark::State& state) {
  auto world = MakeWorld();
  auto& network = AdNetwork::Of(*world);
  network.Initialize({});
  InterstitialAd ad(*world, "bench-unit");
  ad.LoadAd({});
  world->StepSeconds(3);  // loaded and waiting: nothing due
  for (auto _ : state) world->Step(1.0 / 60);
}
BENCHMARK(BM_FrameWithIdleAdNetwork);

// Load and loaded with no latency: the frame that raises the event waits for
// the network's thread to run its handler.
void BM_EventRoundTrip(benchmark::State& state) {
  auto world = MakeWorld();
  auto& network = AdNetwork::Of(*world);
  network.options().minLatencySeconds = network.options().maxLatencySeconds = 0;
  network.options().initLatencySeconds = 0;
  network.Initialize({});
  world->Step(1.0 / 60);
  std::atomic<int> loaded{0};
  for (auto _ : state) {
    InterstitialAd ad(*world, "bench-unit");
    ad.OnAdLoaded() += [&](const AdEventArgs&) { ++loaded; };
    ad.LoadAd({});
    world->Step(1.0 / 60);
  }
  if (loaded.load() != int(state.iterations())) state.SkipWithError("an event was lost");
}
BENCHMARK(BM_EventRoundTrip);

void BM_DrawListWithInterstitial(benchmark::State& state) {
  auto world = MakeWorld();
  auto& network = AdNetwork::Of(*world);
  network.options().headlessCloseSeconds = 1e9;
  network.options().closeButtonSeconds = 0;
  network.Initialize({});
  InterstitialAd ad(*world, "bench-unit");
  ad.LoadAd({});
  world->StepSeconds(3);
  ad.Show();
  world->StepSeconds(1);
  if (!network.interstitialOnScreen()) state.SkipWithError("no interstitial up");
  auto& render = RenderSystem::Of(*world);
  size_t items = 0;
  for (auto _ : state) benchmark::DoNotOptimize(items = render.Build().items().size());
  state.counters["draw_items"] = double(items);
}
BENCHMARK(BM_DrawListWithInterstitial);

}  // namespace
