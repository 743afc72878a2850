// One frame of the driving scene as the child plays it: three cars riding
// the two roads among the scenery, in the overview and in the chase view.
// Measured are the world step alone (input, cars, collisions, camera rig,
// markers, tweens: no pixels) and the step plus drawing the frame with the
// software renderer in a 540 x 960 window, and the window path itself: a
// 1080 x 1920 screen drawn by SDL's software renderer wrapped as a window
// of 993 x 1766 pixels (the size the game opens on a 1080 x 1920 display).
// With PONDRA_DRIVING_PNG=FILE set, the last overview frame drawn is also
// written as a PNG.
#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world3d/World3DPass.h"
#include "game/core/GameManager.h"
#include "game/driving/DrivingController.h"
#include "game/scenes/Game.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// A world with the driving scene running: cars on their tracks, markers on.
// A window's pictures are made at the window's scale (`windowScale`, 0 for none).
std::unique_ptr<engine::World> DrivingWorld(bool chase, int width = 540, int height = 960, float windowScale = 0) {
  engine::Log::SetEcho(false);
  engine::WorldConfig config;
  config.assets = engine::Assets(
      {std::filesystem::path(PONDRA_SOURCE_DIR) / "assets", std::filesystem::path(PONDRA_BUILD_DIR) / "assets"});
  config.device.width = width;
  config.device.height = height;
  config.device.safeArea = {0, 0, float(width), float(height)};
  config.device.density = 1.5f;
  const auto configDir = std::filesystem::path(PONDRA_SOURCE_DIR) / "config";
  if (auto s = engine::Settings::Load(configDir / "settings.json")) config.settings = *s;
  config.configDir = configDir;
  auto world = std::make_unique<engine::World>(config);
  if (windowScale > 0) world->Emplace<engine::TextureCache>().SetDeferred(true, true, windowScale);
  engine::InstallEngineServices(*world);
  Kavuri::Pondra::RegisterGame(*world);
  Kavuri::Pondra::LaunchGame(*world, {"Driving"});
  world->StepSeconds(3.5);  // the cars have dropped and joined their roads
  if (chase)
    if (auto* c = world->FindObjectOfType<Kavuri::Pondra::DrivingController>()) c->ActionChangeCamera();
  world->StepSeconds(0.5);
  return world;
}

// One step and one frame drawn by a software renderer of the given size per
// iteration. Returns the renderer, or null (the run skipped) without one.
std::unique_ptr<engine::Renderer> StepAndDraw(benchmark::State& state, engine::World& world, int width, int height) {
  auto renderer = engine::SdlRenderer::CreateSoftware(width, height);
  if (!renderer) {
    state.SkipWithError("no software renderer");
    return nullptr;
  }
  auto& render = engine::RenderSystem::Of(world);
  for (auto _ : state) {
    world.Step(1.0 / 60.0);
    render.Render(*renderer);
  }
  return renderer;
}

void BM_DrivingUpdate(benchmark::State& state) {
  auto world = DrivingWorld(state.range(0) != 0);
  for (auto _ : state) world->Step(1.0 / 60.0);
}
BENCHMARK(BM_DrivingUpdate)->ArgName("chase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrivingUpdateAndDraw540x960(benchmark::State& state) {
  auto world = DrivingWorld(state.range(0) != 0);
  auto renderer = StepAndDraw(state, *world, 540, 960);
  if (!renderer) return;
  const auto& render = engine::RenderSystem::Of(*world);
  const auto& stats = engine::World3DPass::Of(*world).stats();
  state.counters["faces"] = stats.faces;
  state.counters["cutouts"] = stats.billboards;
  state.counters["quads"] = render.stats().quads;
  state.counters["drawCalls"] = renderer->lastDrawCalls();
  if (const char* png = std::getenv("PONDRA_DRIVING_PNG"); png && state.range(0) == 0) renderer->SaveScreenshot(png);
}
BENCHMARK(BM_DrivingUpdateAndDraw540x960)->ArgName("chase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same on a full-size phone screen, for comparison with the other frame benches.
void BM_DrivingUpdateAndDraw1080x1920(benchmark::State& state) {
  auto world = DrivingWorld(false, 1080, 1920);
  StepAndDraw(state, *world, 1080, 1920);
}
BENCHMARK(BM_DrivingUpdateAndDraw1080x1920)->Unit(benchmark::kMicrosecond);

// The window path: the full-size screen drawn by the window's renderer (SDL's
// software one, as on a machine without a GPU) at the window's own pixel
// size, its layers kept between frames as in a window; the step included.
void BM_DrivingWindow993x1766(benchmark::State& state) {
  constexpr int kWide = 993, kHigh = 1766;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWide, kHigh, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!sdl) {
    state.SkipWithError("no software renderer");
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  {
    const float scale = std::min(float(kWide) / 1080.0f, float(kHigh) / 1920.0f);
    auto world = DrivingWorld(state.range(0) != 0, 1080, 1920, scale);
    auto window = engine::SdlRenderer::Wrap(sdl, 1080, 1920, surface);
    auto& render = engine::RenderSystem::Of(*world);
    // PONDRA_WINDOW_FRAMES=DIR: the first 240 frames' every 40th, as PNGs.
    if (const char* dir = std::getenv("PONDRA_WINDOW_FRAMES"))
      for (int f = 1; f <= 240; ++f) {
        world->Step(1.0 / 60.0);
        render.Render(*window);
        if (f % 40 == 0)
          window->SaveScreenshot(std::filesystem::path(dir) /
                                 ("window-" + std::to_string(state.range(0)) + "-" + std::to_string(f) + ".png"));
      }
    double redrawn = 0;
    for (auto _ : state) {
      world->Step(1.0 / 60.0);
      render.Render(*window);
      redrawn += window->lastRedrawnShare();
    }
    state.counters["drawCalls"] = window->lastDrawCalls();
    state.counters["redrawn"] = redrawn / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrivingWindow993x1766)->ArgName("chase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
