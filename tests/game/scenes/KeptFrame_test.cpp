// The window keeps its last frame and draws again only where the picture
// changed: every frame must still be the frame drawn whole. Two window
// renderers (SDL's software renderer, as on a display without a GPU, at a
// window's size smaller than the screen) draw the same frames, one keeping
// its frame, the other drawing each one whole; they must agree pixel for
// pixel while the cars drop and drive under scenery that fades, the camera
// follows a car and comes back, and the scene changes.
#include "engine/render/SdlRenderer.h"
#include "engine/ui/RenderSystem.h"
#include "game/driving/DrivingController.h"
#include "tests/support/GameWorld.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace engine;

namespace {

// A software renderer over a picture of a window's size, wrapped as a window's.
class SoftwareWindow {
public:
  SoftwareWindow(const World& world, int width, int height, bool keepFrame) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!sdl_) return;
    renderer_ = SdlRenderer::Wrap(sdl_, world.device().width, world.device().height, surface_);
    renderer_->SetKeepFrame(keepFrame);
  }
  ~SoftwareWindow() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SdlRenderer* operator->() { return renderer_.get(); }
  explicit operator bool() const { return renderer_ != nullptr; }
  void Draw(const DrawList& list) {
    renderer_->Clear(Color::Black());
    renderer_->Draw(list);
    renderer_->EndFrame();
  }

private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
};

class KeptFrame : public ::testing::Test {
protected:
  KeptFrame() : game(Options()) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    controller = world.FindObjectOfType<Kavuri::Pondra::DrivingController>();
  }
  static testing_support::GameWorldOptions Options() {
    testing_support::GameWorldOptions o;
    o.preloadedScene = "Driving";
    o.world.device = "android-phone";
    return o;
  }

  // Steps `frames` frames, each drawn by both windows and compared; the
  // share of the window the kept one drew again is summed up.
  void StepAndCompare(int frames, const char* what) {
    for (int f = 0; f < frames; ++f) {
      world.Step(1.0 / 60.0);
      const DrawList& list = RenderSystem::Of(world).Build();
      kept.Draw(list);
      whole.Draw(list);
      redrawn += kept->lastRedrawnShare();
      ++drawn;
      auto a = kept->ReadPixels(), b = whole->ReadPixels();
      ASSERT_TRUE(a && b);
      ASSERT_EQ(a->width(), b->width());
      const auto& pa = a->bitmap().pixels;
      const auto& pb = b->bitmap().pixels;
      for (size_t i = 0; i < pa.size(); ++i)
        ASSERT_EQ(pa[i], pb[i]) << what << ", frame " << f << ": the kept frame differs at ("
                                << i % size_t(a->width()) << ", " << i / size_t(a->width()) << ")";
    }
  }

  testing_support::GameWorld game;
  World& world = game.world();
  Kavuri::Pondra::DrivingController* controller = nullptr;
  // A quarter of a 1080 x 1920 display's window, a little off the screen's shape.
  SoftwareWindow kept{world, 270, 482, true};
  SoftwareWindow whole{world, 270, 482, false};
  double redrawn = 0;
  int drawn = 0;
};

TEST_F(KeptFrame, EveryFrameOfTheDrivingSceneIsTheWholeFrame) {
  ASSERT_TRUE(kept && whole);
  ASSERT_NE(controller, nullptr);
  StepAndCompare(60 * 5, "overview, the cars dropping and driving");
  const double overviewShare = redrawn / drawn;
  EXPECT_LT(overviewShare, 0.5) << "the overview is drawn again only round what moves";
  controller->ActionChangeCamera();
  StepAndCompare(60 * 2, "chase view");
  for (int i = 0; i < 3; ++i) controller->ActionChangeCamera();  // the other two cars, then the overview again
  StepAndCompare(60 * 2, "back in the overview");
  controller->ActionBack();
  StepAndCompare(30, "the question whether to leave");
  controller->ActionConfirmYes();
  StepAndCompare(60 * 3, "back to the title");
}

}  // namespace
