// Camera conversions between screen pixels and world points.
#include "engine/world2d/Camera.h"

#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using namespace ui_test;

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Camera, OrthographicViewMapsWorldUnitsToPixels) {
  testing_support::TestWorld tw;  // 1080 x 1920
  Camera* cam = MakeCamera(tw.world(), 5, {1, 2, -10});
  // 10 world units tall over 1920 px: 192 px per unit, 5.625 units wide.
  ExpectNear(cam->WorldToScreenPoint({1, 2, 0}), {540, 960, 10});
  ExpectNear(cam->WorldToScreenPoint({2, 3, 0}), {540 + 192, 960 + 192, 10});
  ExpectNear(cam->ScreenToWorldPoint({0, 0, 10}), {1 - 2.8125f, 2 - 5, 0});
  ExpectNear(cam->ScreenToWorldPoint({1080, 1920, 0}), {1 + 2.8125f, 2 + 5, -10});
  Ray ray = cam->ScreenPointToRay({540, 960});
  ExpectNear(ray.direction, {0, 0, 1});
  ExpectNear(ray.GetPoint(10 - cam->nearClipPlane), {1, 2, 0});
  ExpectNear(cam->WorldToViewportPoint({1, 7, 0}), {0.5f, 1, 10});
  EXPECT_FLOAT_EQ(cam->aspect(), 1080.0f / 1920);
}

TEST(Camera, ConversionsRoundTripForTurnedAndPerspectiveCameras) {
  testing_support::TestWorld tw({"android-tablet"});
  Camera* ortho = MakeCamera(tw.world(), 3, {4, -1, -8});
  ortho->transform().SetEulerAngles({0, 0, 30});
  Camera* persp = MakeCamera(tw.world(), 5, {0, 6, -12});
  persp->orthographic = false;
  persp->fieldOfView = 50;
  persp->transform().SetEulerAngles({20, 10, 0});
  persp->rect = {0.25f, 0, 0.5f, 1};  // a viewport in the middle half
  const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-3, 4, 10}, {2, 2, -1}};
  for (Camera* cam : {ortho, persp}) {
    for (Vec3 p : points) {
      Vec3 s = cam->WorldToScreenPoint(p);
      ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
      // The ray through the point's screen position passes through the point.
      Ray ray = cam->ScreenPointToRay({s.x, s.y});
      Vec3 toP = p - ray.origin;
      Vec3 along = ray.direction * Vec3::Dot(toP, ray.direction);
      EXPECT_LT((toP - along).Length(), 2e-3f);
    }
  }
  // A camera turned counter-clockwise sees the world turned clockwise:
  // world +x from its centre points down-right on the screen.
  Vec3 right = ortho->WorldToScreenPoint(Vec3{4, -1, 0} + Vec3{1, 0, 0});
  EXPECT_NEAR(right.y, 2048 / 2.0f - std::sin(30 * kDeg2Rad) * 2048 / 6, 1e-2f);
  EXPECT_NEAR(right.x, 1536 / 2.0f + std::cos(30 * kDeg2Rad) * 2048 / 6, 1e-2f);
  // The viewport camera's centre is the middle of its half of the screen.
  Vec3 centre = persp->WorldToScreenPoint(persp->transform().position() + persp->transform().forward() * 5);
  EXPECT_NEAR(centre.x, 1536 / 2.0f, 1e-2f);
}

TEST(Camera, MainIsTheFirstActiveMarkedCamera) {
  testing_support::TestWorld tw;
  World& w = tw.world();
  EXPECT_EQ(Camera::Main(w), nullptr);
  Camera* ui = MakeCamera(w);
  ui->isMain = false;
  ui->depth = 5;
  Camera* main = MakeCamera(w);
  main->depth = -1;
  EXPECT_EQ(Camera::Main(w), main);
  EXPECT_EQ(Camera::AllCameras(w), (std::vector<Camera*>{main, ui}));
  main->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::Main(w), nullptr);
}

}  // namespace
