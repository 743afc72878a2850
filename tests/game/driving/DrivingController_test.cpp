// The driving scene as the child meets it: the three chosen vehicles drop
// onto their tracks, the markers come and go, the camera button cycles the
// views, the horn sounds the followed car, and back asks before leaving.
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/CameraShakeEmitter.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/VirtualCamera.h"
#include "game/core/GameManager.h"
#include "game/driving/Car.h"
#include "game/driving/CircleAnime.h"
#include "game/driving/DrivingController.h"
#include "game/ui/UguiCanvasConfirm.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// Starts the world directly in the driving scene, so the tests need not play through the scenes
// before it.
testing_support::GameWorldOptions InDriving() {
  testing_support::GameWorldOptions o;
  o.preloadedScene = "Driving";
  return o;
}

class DrivingControllerTest : public ::testing::Test {
protected:
  // All times in these tests count from started, the moment the driving music is first seen in the
  // trace, so the length of loading does not shift them. Waiting gives up after 5 seconds.
  DrivingControllerTest() : game(InDriving()) {
    controller = world.FindObjectOfType<DrivingController>();
    // Play starts once the loading canvas has gone: the scene's music is its sign.
    EXPECT_TRUE(game.StepUntil([&] { return game.FrameOf("sound", {{"op", "bgm_play"}, {"id", "driving"}}) >= 0; }, 5));
    started = world.time().time;
  }
  // Takes a time since the start, not a duration, so successive calls do not add up, and a time
  // already reached steps nothing. The 1e-9 absorbs the rounding of many added sixtieths, which
  // could otherwise cost an extra frame.
  void StepTo(double secondsAfterStart) {
    while (world.time().time < started + secondsAfterStart - 1e-9) world.Step(1.0 / 60.0);
  }
  // Passing true includes inactive objects; without it, markers that are not yet shown or already
  // gone would be missing from the list.
  std::vector<CircleAnime*> Markers() { return world.FindObjectsOfType<CircleAnime>(true); }
  int ActiveMarkers() {
    int n = 0;
    // Adds each bool as 0 or 1. Asking for the state in the hierarchy also counts a marker as
    // hidden when a parent is switched off.
    for (auto* m : Markers()) n += m->gameObject()->activeInHierarchy();
    return n;
  }
  // Unlike the helper of the same name in CarTest, this one steps no frame, so calling it does not
  // shift the timing.
  int Played(const std::string& id) {
    return game.SoundEffectsPlayed(id);
  }
  // Looks among inactive cameras too and returns the object's own flag. A name that matches no
  // camera also gives false, so a false result does not prove that the camera exists.
  bool Active(const char* name) {
    for (auto* c : world.FindObjectsOfType<Camera>(true))
      if (c->gameObject()->name() == name) return c->gameObject()->activeSelf();
    return false;
  }
  GameObject* HornButton() { return controller->hornBottonGO.get(); }

  testing_support::GameWorld game;
  World& world = game.world();
  DrivingController* controller = nullptr;
  double started = 0;
};

TEST_F(DrivingControllerTest, TheThreeChosenVehiclesDropOneAfterAnotherAndJoinTheirTracks) {
  auto* gm = GameManager::Instance();
  ASSERT_EQ(controller->cars().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    GameObject* car = controller->cars()[size_t(i)].get();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->name(), "Car" + gm->carIds[size_t(i)]) << "the vehicle the child matched";
    // The horn type follows the place in the list, not the vehicle: the first car has type 0 and
    // the third type 2, whatever the child matched.
    EXPECT_EQ(car->GetComponent<Car>()->hornType, i);
  }
  auto follower = [&](int i) { return controller->cars()[size_t(i)]->GetComponent<SplineFollower>(); };
  StepTo(0.68);
  EXPECT_GT(controller->cars()[0]->transform().position().y, 0.01f) << "car 1 is still falling";
  EXPECT_EQ(follower(0)->spline(), nullptr);
  StepTo(0.95);
  EXPECT_NE(follower(0)->spline(), nullptr) << "car 1 joins at 0.9 s";
  // Landing and joining are separate steps: at 0.95 s car 2 already rests at its final height but
  // has no spline yet.
  EXPECT_EQ(follower(1)->spline(), nullptr);
  EXPECT_NEAR(controller->cars()[1]->transform().position().y, 1.333f, 1e-3f) << "car 2 has landed on the bridge";
  StepTo(1.15);
  ASSERT_NE(follower(2)->spline(), nullptr);
  // Each car joins where it landed: the start distances fit the tracks.
  for (int i = 0; i < 3; ++i) {
    const auto& place = DrivingController::kPlacements[i];
    Spline* track = follower(i)->spline();
    EXPECT_EQ(track, controller->splines[size_t(place.track)].get());
    // The landing point takes x and z from the placement and its height from dropToY. Changing a
    // position, a track or a start distance in kPlacements without the others would make the car
    // jump when it joins, which the 0.15 limit catches.
    Vec3 landed{place.position.x, place.dropToY, place.position.z};
    EXPECT_LT((track->PointAt(place.distance) - landed).Length(), 0.15f) << "car " << i + 1;
  }
}

TEST_F(DrivingControllerTest, MarkersAppearAfterTwoSecondsFollowTheirCarsAndGoAfterTheirTimeLimit) {
  StepTo(1.98);
  EXPECT_EQ(ActiveMarkers(), 0);
  StepTo(2.02);
  EXPECT_EQ(ActiveMarkers(), 3);
  StepTo(4);
  Camera* ortho = controller->orthoCameraGO->GetComponent<Camera>();
  for (CircleAnime* m : Markers()) {
    // Projects the car through the overview camera and compares it with the middle of the marker,
    // the mean of two opposite corners. Both are in screen pixels, so the tolerance is 2 pixels.
    Vec3 car = ortho->WorldToScreenPoint(m->targetCarT->transform().position());
    auto corners = RectTransform::Of(*m->gameObject())->GetScreenCorners();
    Vec2 centre = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(centre.x, car.x, 2);
    EXPECT_NEAR(centre.y, car.y, 2);
  }
  // The markers came up at 2 s, so these two checks place their end between 10.2 and 10.3 s after
  // they appeared.
  StepTo(2 + 10.2);
  EXPECT_EQ(ActiveMarkers(), 3);
  StepTo(2 + 10.3);
  EXPECT_EQ(ActiveMarkers(), 0);
}

// Indices 0 to 2 follow the car of that number and 3 is the overview, so the fourth press closes
// the cycle and the fifth gives 0 again.
TEST_F(DrivingControllerTest, TheCameraButtonCyclesOverviewAndEachCarAndTheHornFollowsIt) {
  StepTo(3);
  EXPECT_TRUE(Active("OrthoCamera"));
  EXPECT_FALSE(HornButton()->activeSelf());
  const char* horns[] = {"driving_horn_s", "driving_horn_m", "driving_horn_l"};
  for (int k = 0; k < 3; ++k) {
    controller->ActionChangeCamera();
    EXPECT_EQ(controller->cameraIndex(), k);
    EXPECT_FALSE(Active("OrthoCamera"));
    EXPECT_TRUE(Active("CarCamera"));
    EXPECT_TRUE(HornButton()->activeSelf());
    EXPECT_EQ(controller->vCamera->follow(), controller->cars()[size_t(k)].get());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(controller->cars()[size_t(i)]->GetComponent<CameraShakeEmitter>()->enabled(), i == k);
    // Presses every 0.1 s for 0.5 s: the followed car sounds twice.
    for (int press = 0; press < 6; ++press) {
      // The presses fall at frames 0, 6, 12, 18, 24 and 30. With a horn interval of 0.4 s, or 24
      // frames, those at 0 and 24 sound.
      controller->ActionHorn();
      world.StepFrames(6);
    }
    EXPECT_EQ(Played(horns[k]), 2) << "car " << k + 1;
  }
  controller->ActionChangeCamera();
  EXPECT_EQ(controller->cameraIndex(), 3);
  EXPECT_TRUE(Active("OrthoCamera"));
  EXPECT_FALSE(Active("CarCamera"));
  EXPECT_FALSE(HornButton()->activeSelf());
  controller->ActionHorn();
  world.StepSeconds(1);
  // Three cars with two horns each make 6; the press in the overview, where no car is followed,
  // must add none.
  EXPECT_EQ(Played("driving_horn_s") + Played("driving_horn_m") + Played("driving_horn_l"), 6);
  controller->ActionChangeCamera();
  EXPECT_EQ(controller->cameraIndex(), 0) << "the cycle starts again with car 1";
  // One for each camera change: three in the loop, one back to the overview and one to car 1
  // again.
  EXPECT_EQ(Played("button_main"), 5);
}

TEST_F(DrivingControllerTest, WithTheCameraChosenInTheFirstTwoSecondsTheMarkersNeverShow) {
  StepTo(1.5);
  controller->ActionChangeCamera();
  controller->ActionChangeCamera();
  controller->ActionChangeCamera();
  controller->ActionChangeCamera();  // back to the overview
  // Twelve seconds from 1.5 s reach past both the moment the markers would appear and the end of
  // their usual time. The fatal assertion stops at the first bad frame instead of reporting
  // hundreds.
  for (int i = 0; i < 60 * 12; ++i) {
    world.Step(1.0 / 60.0);
    ASSERT_EQ(ActiveMarkers(), 0) << "at " << world.time().time - started << " s";
  }
}

TEST_F(DrivingControllerTest, TheChaseCameraKeepsTheFollowedCarInView) {
  StepTo(3);
  controller->ActionChangeCamera();
  world.StepSeconds(1.5);
  Camera* chase = controller->carCameraGO->GetComponent<Camera>();
  Vec3 p = chase->WorldToViewportPoint(controller->cars()[0]->transform().position());
  // A positive z means in front of the camera. Viewport x and y run from 0 to 1 across the
  // picture, so the limits keep the car away from the edges.
  EXPECT_GT(p.z, 0);
  EXPECT_GT(p.x, 0.2f);
  EXPECT_LT(p.x, 0.8f);
  EXPECT_GT(p.y, 0.1f);
  EXPECT_LT(p.y, 0.7f);
}

TEST_F(DrivingControllerTest, BackAsksFirstNoClosesTheDialogAndYesReturnsToTheTitle) {
  StepTo(3);
  auto* confirm = dynamic_cast<UguiCanvasConfirm*>(controller->canvasConfirm.get());
  ASSERT_TRUE(confirm);
  controller->ActionBack();
  // A third of a second lets the dialog finish fading before its alpha is compared with exactly 1,
  // and later with 0.
  world.StepFrames(20);
  EXPECT_EQ(confirm->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(Played("button_main"), 1);
  confirm->ActionNo();
  world.StepFrames(20);
  EXPECT_EQ(confirm->GetComponent<CanvasGroup>()->alpha, 0);
  EXPECT_EQ(Played("button_cancel"), 1);
  EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Driving"));

  controller->ActionBack();
  world.StepFrames(20);
  confirm->ActionYes();
  world.StepFrames(1);
  EXPECT_EQ(Played("button"), 1) << "the dialog's own sound";
  // Two presses of back and one yes make 3; the no adds none here, as it has its own cancel sound.
  EXPECT_EQ(Played("button_main"), 3) << "and the controller's";
  EXPECT_TRUE(game.StepUntil([] { return GameManager::AlreadyLoadSceneByPrefix("Title"); }, 10));
  EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Driving"));
  // The scene can count as unloaded before its objects have gone, so two frames pass before the
  // cars are looked for.
  world.StepFrames(2);
  EXPECT_TRUE(world.FindObjectsOfType<Car>(true).empty()) << "the cars went with their scene";
}

TEST_F(DrivingControllerTest, ATapOnACarOnTheScreenGivesItABurst) {
  StepTo(3);
  Car* car = controller->cars()[2]->GetComponent<Car>();
  Camera* ortho = controller->orthoCameraGO->GetComponent<Camera>();
  // The middle of the cut-out, where a child would put a finger.
  Vec3 foot = ortho->WorldToScreenPoint(car->transform().position());
  Vec2 at{foot.x, foot.y + 40};
  auto& input = InputSystem::Of(world);
  // Goes through the input system at a screen position, so finding the car under the finger is
  // tested as well, which CarTest skips by calling the handlers.
  input.PointerDown(at.x, at.y);
  // Six frames are 0.1 s, short enough for a tap.
  world.StepFrames(6);
  input.PointerUp(at.x, at.y);
  world.StepFrames(1);
  // The limit is a multiple of cruising speed set below the full burst, because the car may
  // already have slowed a little in the frame after release.
  EXPECT_GT(car->speed(), car->commonSpeed() * 4);
  EXPECT_EQ(Played("driving_speedup"), 1);
}

struct FitCase {
  const char* device;
  float scale;  // of the overview's orthographic size
};
// Test names and failure messages show the case by its name.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.device; }

class DrivingCameraFitTest : public ::testing::TestWithParam<FitCase> {};

// Builds its own world, because the device has to be chosen before the world is made. For the tall
// phone the factor is 146.25 * 9 / 1080 = 1.21875, which widens 11.5 to about 14.02; the other two
// keep 11.5.
TEST_P(DrivingCameraFitTest, TheOverviewWidensOnlyForScreensTallerThanNineBySixteen) {
  testing_support::GameWorldOptions o = InDriving();
  o.world.device = GetParam().device;
  testing_support::GameWorld game(o);
  auto* controller = game.world().FindObjectOfType<DrivingController>();
  ASSERT_TRUE(controller);
  auto* ortho = controller->orthoCameraGO->GetComponent<Camera>();
  EXPECT_NEAR(ortho->orthographicSize, 11.5f * GetParam().scale, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Devices, DrivingCameraFitTest,
                         ::testing::Values(FitCase{"android-phone", 1}, FitCase{"android-tablet", 1},
                                           FitCase{"android-phone-tall", (2340 / 16.0f) * (9 / 1080.0f)}),
                         [](const auto& info) {
                           std::string name = info.param.device;
                           // GoogleTest does not accept hyphens in parameter names, so
                           // "android-phone-tall" becomes "androidphonetall".
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(DrivingControllerTest, AnIdWithoutAVehicleStillGetsACarAndIsReported) {
  EXPECT_EQ(controller->GetCarTemplate("7"), "Car7");
  EXPECT_EQ(controller->GetCarTemplate("23"), "");
  auto* gm = GameManager::Instance();
  gm->carIds = {"23", "5", "5"};
  // DrivingStart has already run once for the scene and appends to the list, so the new cars begin
  // at this index.
  const size_t before = controller->cars().size();
  controller->DrivingStart();
  ASSERT_EQ(controller->cars().size(), before + 3);
  EXPECT_EQ(controller->cars()[before]->name(), "Car1") << "the first vehicle of the list stands in";
  EXPECT_EQ(controller->cars()[before + 1]->name(), "Car5");
  EXPECT_EQ(controller->cars()[before + 2]->name(), "Car5") << "the same vehicle may drive twice";
  EXPECT_TRUE(game.log().Contains("no car template for id \"23\""));
}

}  // namespace
