// Costs of the network services on the main thread: a remote-configuration
// property read (done every frame by the screen fitting), alone and while
// fetches end and the cache is rewritten, an analytics call (one JSON line
// handed to the writer thread), and a file:// GET from request to its
// completion on the main thread (the frames of its simulated latency
// included).
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/sdk/AnalyticsClient.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/services/ServiceTemplates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::filesystem::path BenchDir() {
  auto dir = std::filesystem::temp_directory_path() / ("pondra-net-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

engine::WorldConfig Config(const std::filesystem::path& dir) {
  engine::WorldConfig config;
  config.dataDir = dir;
  config.settings.Set("remote_config.url", "file://" + (dir / "rc.json").string());
  return config;
}

void BM_RemoteConfigPropertyRead(benchmark::State& state) {
  auto dir = BenchDir();
  {
    engine::World world(Config(dir));
    world.MakeCurrent();
    Kavuri::Pondra::RegisterServiceTemplates(world);
    auto* config = world.Instantiate("FirebaseRemoteConfigVariables")
                       ->GetComponent<Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables>();
    for (auto _ : state) benchmark::DoNotOptimize(config->Banner_on());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoteConfigPropertyRead);

// Property reads while fetches keep ending and the cache file keeps being
// rewritten: a read must never wait for the disk. Each read is timed on its
// own; the frames that drive the fetches are left out of the figure.
void BM_RemoteConfigPropertyReadDuringFetches(benchmark::State& state) {
  auto dir = BenchDir();
  std::ofstream(dir / "rc.json") << R"({"Banner_on": "true", "Interstitial_startCount": "2"})";
  {
  engine::World world(Config(dir));
  world.MakeCurrent();
  Kavuri::Pondra::RegisterServiceTemplates(world);
  auto* config = world.Instantiate("FirebaseRemoteConfigVariables")
                     ->GetComponent<Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables>();
  auto& client = engine::RemoteConfigClient::Of(world);
  std::shared_ptr<engine::ServiceTask> fetch;
  double slowest = 0;
  long slowReads = 0, reads = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(config->Banner_on());
    double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
    slowest = std::max(slowest, took);
    if (took > 10) ++slowReads;
    if (++reads % 256 == 0) {
      state.PauseTiming();
      if (!fetch || fetch->IsEnded()) {
        if (fetch && fetch->IsCompleted()) client.ActivateAsync();
        fetch = client.FetchAsync(std::chrono::milliseconds(0));
      }
      world.StepFrames(1);
      state.ResumeTiming();
    }
  }
  state.counters["slowest_us"] = slowest;
  state.counters["reads_over_10us"] = double(slowReads);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoteConfigPropertyReadDuringFetches);

void BM_AnalyticsLogEvent(benchmark::State& state) {
  auto dir = BenchDir();
  {
    engine::World world(Config(dir));  // gone (its writer thread done) before the folder goes
    auto& analytics = engine::AnalyticsClient::Of(world);
    for (auto _ : state) analytics.LogEvent("ATTDialogCallback", {{"att_status", "authorized"}});
    state.counters["lines"] = analytics.pendingLines();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsLogEvent)->Unit(benchmark::kMicrosecond);

void BM_HttpFileGetRoundTrip(benchmark::State& state) {
  auto dir = BenchDir();
  std::ofstream(dir / "rc.json") << R"({"Banner_on": true})";
  {
    engine::World world(Config(dir));
    auto& http = engine::HttpClient::Of(world);
    std::string url = "file://" + (dir / "rc.json").string();
    for (auto _ : state) {
      auto request = http.Get(url, 5);
      while (!request->isDone()) world.StepFrames(1);
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HttpFileGetRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
