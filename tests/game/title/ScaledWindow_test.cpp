// A window smaller than the device's screen draws the same picture as the
// headless frame, scaled: no hairlines where the tiles of a panel, a label's
// pill or a caption meet. The window is SDL's software renderer over a
// picture of the window's size, as a window on a display without a GPU.
#include "engine/render/SdlImage.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/RenderSystem.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace title_test {
namespace {

// The window's frame: the world drawn on a software renderer wrapped like a
// window's, with its output the given number of pixels.
std::shared_ptr<engine::Texture> WindowFrame(engine::World& world, int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  std::shared_ptr<engine::Texture> frame;
  if (sdl) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    auto window = engine::SdlRenderer::Wrap(sdl, world.device().width, world.device().height, surface);
    // A few frames: the layer cache takes over from the third one on.
    for (int i = 0; i < 5; ++i) engine::RenderSystem::Of(world).Render(*window);
    frame = window->ReadPixels();
    window.reset();
    SDL_DestroyRenderer(sdl);
  }
  if (surface) SDL_FreeSurface(surface);
  return frame;
}

// The headless frame scaled to the window frame's size with a linear filter.
std::shared_ptr<engine::Texture> ScaledHeadlessFrame(engine::World& world, int width, int height) {
  engine::Renderer* offscreen = engine::RenderSystem::Of(world).offscreen();
  if (!offscreen) return nullptr;
  engine::RenderSystem::Of(world).Render(*offscreen);
  auto full = offscreen->ReadPixels();
  auto out = engine::Texture::Create(width, height, "scaled");
  SDL_Surface* from = engine::SurfaceOver(full->bitmap());
  SDL_Surface* to = engine::SurfaceOver(out->bitmap());
  const bool ok = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
  if (from) SDL_FreeSurface(from);
  if (to) SDL_FreeSurface(to);
  out->MarkModified();
  return ok ? out : nullptr;
}

// The longest seam of the window against the reference: a straight run,
// down a column or across a row, of window pixels that stand out from both
// their neighbours across the run (a hairline) where the reference is flat.
// Edges that resampling moves by a pixel, and thin strokes that the
// reference has too (blurred, perhaps), are no seam.
struct Seam {
  int length = 0, x = 0, y = 0;
  bool vertical = false;
};
Seam LongestSeam(const engine::Texture& window, const engine::Texture& reference) {
  constexpr int kStandsOut = 40;  // of 255, in some channel, from each neighbour
  constexpr int kFlat = 12;       // of 255, in every channel, from each neighbour
  const int w = std::min(window.width(), reference.width()), h = std::min(window.height(), reference.height());
  auto gap = [](engine::Rgba8 p, engine::Rgba8 q) {
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
  };
  // The smaller and the larger step from the pixel to its two neighbours.
  auto steps = [&](const engine::Texture& t, int x, int y, int dx, int dy) {
    const engine::Rgba8 c = t.bitmap().Row(y)[x];
    const int a = gap(c, t.bitmap().Row(y - dy)[x - dx]), b = gap(c, t.bitmap().Row(y + dy)[x + dx]);
    return std::pair{std::min(a, b), std::max(a, b)};
  };
  auto seam = [&](int x, int y, int dx, int dy) {
    return steps(window, x, y, dx, dy).first > kStandsOut && steps(reference, x, y, dx, dy).second <= kFlat;
  };
  Seam best;
  for (int x = 1; x + 1 < w; ++x)  // vertical hairlines: neighbours left and right
    for (int y = 0, run = 0; y < h; ++y) {
      run = seam(x, y, 1, 0) ? run + 1 : 0;
      if (run > best.length) best = {run, x, y - run + 1, true};
    }
  for (int y = 1; y + 1 < h; ++y)  // horizontal ones: neighbours above and below
    for (int x = 0, run = 0; x < w; ++x) {
      run = seam(x, y, 0, 1) ? run + 1 : 0;
      if (run > best.length) best = {run, x - run + 1, y, false};
    }
  return best;
}

struct Page {
  const char* name;
  std::vector<const char*> taps;  // from the title screen
};

// A seam crosses a panel or a pill: hundreds of pixels. Text strokes that
// sit a pixel apart in the two pictures stay well under this.
constexpr int kSeamPixels = 40;

class ScaledWindow : public testing::TestWithParam<std::pair<int, int>> {};

// The window sizes the game opens at on a 1920 x 1080 and a 1080 x 1920 display.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaledWindow, testing::Values(std::pair{558, 993}, std::pair{993, 1766}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(ScaledWindow, PagesShowNoSeamAgainstTheHeadlessFrameScaled) {
  const auto [width, height] = GetParam();
  const Page pages[] = {
      {"title", {}},
      {"settings", {"CanvasTitle/FitArea/SettingsButton"}},
      {"credits", {"CanvasTitle/FitArea/SettingsButton", "CanvasSettings/Settings/FitArea/Frame/CreditButton"}},
      {"share", {"CanvasTitle/FitArea/ShareButton"}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    TitleFixture t;
    t.Launch();
    for (const char* tap : page.taps) t.Tap(tap);
    t.game.StepSeconds(1.5);  // the page has slid in and stands still
    auto window = WindowFrame(t.world(), width, height);
    ASSERT_NE(window, nullptr);
    auto headless = ScaledHeadlessFrame(t.world(), window->width(), window->height());
    ASSERT_NE(headless, nullptr);
    const Seam run = LongestSeam(*window, *headless);
    EXPECT_LT(run.length, kSeamPixels) << "a seam of " << run.length << " pixels from (" << run.x << ", " << run.y
                              << ") " << (run.vertical ? "down" : "across") << " the " << window->width() << " x "
                              << window->height() << " window";
    if (run.length >= kSeamPixels && std::getenv("PONDRA_SEAM_DUMP")) {
      window->SavePng(std::string(std::getenv("PONDRA_SEAM_DUMP")) + "/" + page.name + "-window.png");
      headless->SavePng(std::string(std::getenv("PONDRA_SEAM_DUMP")) + "/" + page.name + "-headless.png");
    }
  }
}

}  // namespace
}  // namespace title_test
