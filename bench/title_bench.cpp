// The title screen: loading the "Title" scene (its objects and the pictures
// rasterised for a 1080 x 1920 phone, first with an empty picture cache,
// then with a warm one), and one headless world step of the running title
// (its hooks, the pulse and shine tweens, layout) on the phone.
#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/TextureCache.h"
#include "game/scenes/Game.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

engine::WorldConfig PhoneConfig() {
  engine::WorldConfig config;
  config.device = *engine::DeviceProfile::ByName("android-phone");
  config.device.language = "Japanese";
  auto settings = engine::Settings::Load(std::filesystem::path(PONDRA_SOURCE_DIR) / "config" / "settings.json");
  if (settings) config.settings = *settings;
  config.assets = engine::Assets({std::filesystem::path(PONDRA_SOURCE_DIR) / "assets",
                                  std::filesystem::path(PONDRA_BUILD_DIR) / "assets"});
  config.configDir = std::filesystem::path(PONDRA_SOURCE_DIR) / "config";
  config.settings.Set("remote_config.url", (std::filesystem::path(PONDRA_SOURCE_DIR) / "config" / "remote_config.json").string());
  return config;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::Log::SetEcho(false);
}

void BM_TitleSceneLoad(benchmark::State& state) {
  Setup();
  const bool warm = state.range(0) != 0;
  engine::World world(PhoneConfig());
  engine::InstallEngineServices(world);
  Kavuri::Pondra::RegisterGame(world);
  world.MakeCurrent();
  if (warm) {
    world.LoadScene("Title");
    auto unload = world.UnloadSceneAsync("Title");
    while (unload && !unload->isDone()) world.StepFrames(1);
  }
  for (auto _ : state) {
    if (!warm)
      if (auto* cache = world.Get<engine::TextureCache>()) cache->Clear();
    engine::Scene* scene = world.LoadScene("Title");
    benchmark::DoNotOptimize(scene);
    state.PauseTiming();
    auto unload = world.UnloadSceneAsync("Title");
    while (unload && !unload->isDone()) world.StepFrames(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TitleSceneLoad)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond);

void BM_TitleFrame(benchmark::State& state) {
  Setup();
  engine::World world(PhoneConfig());
  engine::InstallEngineServices(world);
  Kavuri::Pondra::RegisterGame(world);
  Kavuri::Pondra::LaunchGame(world);
  world.StepSeconds(3);  // the title is up, its music playing, its start button pulsing
  for (auto _ : state) world.StepFrames(1);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
