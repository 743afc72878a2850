// Costs of the network services on the main thread: a remote-configuration
// property read (done every frame by the screen fitting), an analytics call
// (one JSON line appended and flushed), and a file:// GET from request to its
// completion on the main thread.
#include "engine/core/World.h"
#include "engine/net/AnalyticsClient.h"
#include "engine/net/HttpClient.h"
#include "engine/net/RemoteConfigClient.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/services/ServiceTemplates.h"

#include <benchmark/benchmark.h>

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
  engine::World world(Config(dir));
  world.MakeCurrent();
  Kavuri::Pondra::RegisterServiceTemplates(world);
  auto* config = world.Instantiate("FirebaseRemoteConfigVariables")
                     ->GetComponent<Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables>();
  for (auto _ : state) benchmark::DoNotOptimize(config->Banner_on());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RemoteConfigPropertyRead);

void BM_AnalyticsLogEvent(benchmark::State& state) {
  auto dir = BenchDir();
  engine::World world(Config(dir));
  auto& analytics = engine::AnalyticsClient::Of(world);
  for (auto _ : state) analytics.LogEvent("ATTDialogCallback", {{"att_status", "authorized"}});
  state.counters["lines"] = analytics.pendingLines();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsLogEvent)->Unit(benchmark::kMicrosecond);

void BM_HttpFileGetRoundTrip(benchmark::State& state) {
  auto dir = BenchDir();
  std::ofstream(dir / "rc.json") << R"({"Banner_on": true})";
  engine::World world(Config(dir));
  auto& http = engine::HttpClient::Of(world);
  std::string url = "file://" + (dir / "rc.json").string();
  for (auto _ : state) {
    auto request = http.Get(url, 5);
    while (!request->isDone()) world.StepFrames(1);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HttpFileGetRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
