// The driving scene as the child sees it: every car keeps showing on the
// screen, by its own pixels, whatever stands in the world around it.
#include "engine/render/Renderer.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/Collider3D.h"
#include "engine/world3d/ExtrudedPicture3D.h"
#include "engine/world3d/MeshRenderer3D.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/World3DRegistry.h"
#include "engine/input/Keyboard.h"
#include "game/driving/Car.h"
#include "game/driving/CircleAnime.h"
#include "game/driving/DrivingController.h"
#include "game/tools/ScreenShot.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// How much of a body the screen shows: its pixels as drawn among
// everything else, and as they would be with nothing else in the world.
struct Sight {
  int shown = 0;
  int alone = 0;
  float share() const { return alone > 0 ? float(shown) / float(alone) : 0.0f; }
};

// The part of the frame around a body, drawn smaller than the screen (by
// `scale`) on a renderer of its own size.
class Cropper {
public:
  explicit Cropper(World& world, float scale = 0.5f) : world_(world), scale_(scale) {}
  float scale() const { return scale_; }

  // The other bodies (the other cars) are left out: they may pass in front
  // of it, as cars do; what is measured is what the scenery leaves of it.
  Sight Measure(ExtrudedPicture3D& body) {
    Camera* camera = Camera::Main(world_);
    if (!camera || !FindBox(*camera, body)) return {};
    auto& reg = World3DRegistry::Of(world_);
    std::vector<std::pair<Color*, float>> hidden;
    auto hide = [&](Color& c) { hidden.emplace_back(&c, c.a), c.a = 0; };
    auto restore = [&](size_t from) {
      while (hidden.size() > from) hidden.back().first->a = hidden.back().second, hidden.pop_back();
    };
    for (auto* b : reg.bodies)
      if (b != &body) hide(b->color);
    auto& render = RenderSystem::Of(world_);
    const auto drawn = Draw(render.Build());
    const size_t others = hidden.size();
    hide(body.color);
    const auto without = Draw(render.Build());
    // Alone: every other 3D thing made invisible too (the canvases stay:
    // they cover the body alike in both pictures).
    for (auto* m : reg.meshes) hide(m->tint);
    for (auto* b : reg.billboards) hide(b->color);
    const auto empty = Draw(render.Build());
    body.color.a = hidden[others].second;
    const auto alone = Draw(render.Build());
    restore(0);
    Sight out;
    for (size_t i = 0; i < drawn.size(); ++i) {
      out.shown += Differs(drawn[i], without[i]);
      out.alone += Differs(alone[i], empty[i]);
    }
    return out;
  }

private:
  // The body's box on the screen, clamped to it; false when off screen.
  bool FindBox(Camera& camera, ExtrudedPicture3D& body) {
    const CameraView view = camera.View();
    const Vec3 c = body.localCenter(), h = body.localSize() * 0.5f;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 local{c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)};
      const Vec3 s = view.WorldToScreen(body.transform().TransformPoint(local));
      if (s.z <= 0) return false;
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    const auto& d = world_.device();
    x0 = std::max(std::floor(x0) - 2, 0.0f), y0 = std::max(std::floor(y0) - 2, 0.0f);
    x1 = std::min(std::ceil(x1) + 2, float(d.width)), y1 = std::min(std::ceil(y1) + 2, float(d.height));
    if (x1 - x0 < 2 || y1 - y0 < 2) return false;
    box_ = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }
  std::vector<Rgba8> Draw(const DrawList& list) {
    DrawList moved;
    for (DrawItem item : list.items()) {
      if (item.kind == DrawItem::Kind::Quad) {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const DrawVertex& v : item.v) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        if (x1 < box_.x || y1 < box_.y || x0 > box_.xMax() || y0 > box_.yMax()) continue;  // elsewhere on the screen
      }
      for (DrawVertex& v : item.v) v.x = (v.x - box_.x) * scale_, v.y = (v.y - box_.y) * scale_;
      item.viewport = {(item.viewport.x - box_.x) * scale_, (item.viewport.y - box_.y) * scale_,
                       item.viewport.width * scale_, item.viewport.height * scale_};
      moved.items().push_back(item);
    }
    const int w = std::max(1, int(std::ceil(box_.width * scale_))), h = std::max(1, int(std::ceil(box_.height * scale_)));
    if (!renderer_ || renderer_->width() != w || renderer_->height() != h) renderer_ = CreateOffscreenRenderer(w, h);
    renderer_->Clear({0, 0, 0, 1});
    renderer_->Draw(moved);
    auto pixels = renderer_->ReadPixels();
    return pixels ? pixels->bitmap().pixels : std::vector<Rgba8>{};
  }
  static bool Differs(Rgba8 a, Rgba8 b) {
    return std::abs(a.r - b.r) > 12 || std::abs(a.g - b.g) > 12 || std::abs(a.b - b.b) > 12;
  }

  World& world_;
  const float scale_;
  Rect box_;
  std::unique_ptr<Renderer> renderer_;
};

// The phone's 9 : 16 screen with fewer pixels to draw.
testing_support::GameWorldOptions Driving() {
  testing_support::GameWorldOptions o;
  o.preloadedScene = "Driving";
  o.world.device = "desktop";
  return o;
}

class DrivingSceneTest : public ::testing::Test {
protected:
  DrivingSceneTest() : game(Driving()), cropper(game.world()) {
    controller = world.FindObjectOfType<DrivingController>();
    EXPECT_TRUE(game.StepUntil([&] { return game.FrameOf("sound", {{"op", "bgm_play"}, {"id", "driving"}}) >= 0; }, 5));
  }
  ExtrudedPicture3D* Body(int car) { return controller->cars()[size_t(car)]->GetComponent<ExtrudedPicture3D>(); }

  testing_support::GameWorld game;
  World& world = game.world();
  Cropper cropper;
  DrivingController* controller = nullptr;
};

// Half of a car may hide behind a button; never more.
constexpr float kShownAtLeast = 0.5f;

TEST_F(DrivingSceneTest, NoCarIsHiddenAsItDropsNorWhileItsMarkerRingsIt) {
  ASSERT_EQ(controller->cars().size(), 3u);
  std::vector<CircleAnime*> markers;
  for (auto& ref : controller->circleAnimes) markers.push_back(ref.get());
  int markedFrames = 0;
  for (int frame = 0; frame < 60 * 13; ++frame) {
    world.Step(1.0 / 60.0);
    for (int i = 0; i < 3; ++i) {
      const bool marked = markers[size_t(i)]->gameObject()->activeInHierarchy();
      const Sight s = cropper.Measure(*Body(i));
      if (marked) {
        ++markedFrames;
        ASSERT_GT(s.alone, 0) << "car " << i + 1 << " off the screen at frame " << frame;
      }
      if (s.alone > 0) {
        ASSERT_GE(s.share(), kShownAtLeast) << "car " << i + 1 << " at frame " << frame << (marked ? ", marked" : "")
                                            << ": " << s.shown << " of " << s.alone << " pixels";
      }
    }
  }
  EXPECT_GT(markedFrames, 3 * 60 * 10) << "the markers showed for their ten seconds";
}

TEST_F(DrivingSceneTest, TheFollowedCarShowsInEveryFrameOfItsLap) {
  Cropper near(world, 0.35f);  // the followed car is big on the screen
  world.StepSeconds(3);  // every car on its road
  for (int k = 0; k < 3; ++k) {
    controller->ActionChangeCamera();
    // Only the followed car drives: the others are out of its way.
    for (int i = 0; i < 3; ++i) controller->cars()[size_t(i)]->SetActive(i == k);
    GameObject* car = controller->cars()[size_t(k)].get();
    auto* follower = car->GetComponent<SplineFollower>();
    world.StepSeconds(1.5);  // the camera has settled behind it
    const float start = follower->absolutePosition(), length = follower->spline()->length();
    float travelled = 0, last = start;
    int frames = 0;
    while (travelled < length) {
      world.Step(1.0 / 60.0);
      const float now = follower->absolutePosition();
      travelled += std::fmod(now - last + length, length);
      last = now;
      const Sight s = near.Measure(*Body(k));
      ASSERT_GT(s.alone, 0) << "car " << k + 1 << " off the screen after " << travelled << " of " << length;
      ASSERT_GE(s.share(), kShownAtLeast) << "car " << k + 1 << " after " << travelled << " of " << length << ": "
                                          << s.shown << " of " << s.alone << " pixels";
      ASSERT_LT(++frames, 60 * 120) << "the lap never ends";
    }
    for (int i = 0; i < 3; ++i) controller->cars()[size_t(i)]->SetActive(true);
  }
}

TEST_F(DrivingSceneTest, ThePreviewStandsInSightWithNothingThatDrivesOrCrashes) {
  world.StepSeconds(13);  // the markers have gone
  auto* tool = world.FindObjectOfType<ScreenShot>();
  ASSERT_TRUE(tool);
  auto& keys = Keyboard::Of(world);
  keys.KeyDown(Key::LeftShift);
  keys.KeyDown(Key::C);
  world.StepFrames(1);
  keys.KeyUp(Key::C);
  keys.KeyUp(Key::LeftShift);
  world.StepFrames(1);
  GameObject* shown = tool->shown();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->GetComponent<Car>(), nullptr);
  EXPECT_EQ(shown->GetComponent<Collider3D>(), nullptr);
  EXPECT_EQ(shown->GetComponent<SplineFollower>(), nullptr);
  auto* body = shown->GetComponent<ExtrudedPicture3D>();
  ASSERT_TRUE(body);
  const Sight s = cropper.Measure(*body);
  const float screenPixels = float(world.device().width * world.device().height) * cropper.scale() * cropper.scale();
  EXPECT_GT(float(s.alone), screenPixels / 20) << "big enough to look at";
  EXPECT_GE(s.share(), 0.9f) << s.shown << " of " << s.alone << " pixels";
}

}  // namespace
