// The car's touch rules, its speed, its crashes and its horn.
#include "engine/core/World.h"
#include "engine/input/PointerEvents.h"
#include "engine/world3d/Collider3D.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "game/driving/Car.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using Kavuri::Pondra::Car;

namespace {

class CarTest : public ::testing::Test {
protected:
  // The track is open, straight and runs 100 units along z from the origin, so a distance on it
  // equals a z coordinate and both can be checked with the same number.
  CarTest() {
    GameObject* trackObject = world.CreateObject("Track");
    track = trackObject->AddComponent<Spline>();
    track->closed = false;
    track->points = {{0, 0, 0}, {0, 0, 100}};
    track->Rebuild();
    world.StepFrames(2);  // the game is up and its sound manager running
  }

  // The car starts at its cruising speed, so any other speed a test sees comes from what the test
  // did. The box is 1.6 long in z: two cars in line overlap when their centres are closer than
  // that.
  Car* MakeCar(float commonSpeed, Car::SIZE size = Car::SIZE::M, Vec3 at = {}) {
    GameObject* o = world.CreateObject("Car" + std::to_string(++made));
    o->AddComponent<SplineFollower>();
    Car* car = o->AddComponent<Car>();
    car->SetTemplate({.type = 1, .commonSpeed = commonSpeed, .speed = commonSpeed, .size = size});
    auto* box = o->AddComponent<Collider3D>();
    box->size = {0.8f, 0.7f, 1.6f};
    o->transform().SetPosition(at);
    return car;
  }

  PointerEventData At(float x, float y) {
    PointerEventData e;
    e.position = {x, y};
    return e;
  }
  // Calls the car's handler directly, without the input system or any hit test. Press and Release
  // share a default point, so a plain pair contains no movement.
  void Press(Car* car, Vec2 p = {500, 900}) {
    auto e = At(p.x, p.y);
    car->OnPointerDown(e);
  }
  void Release(Car* car, Vec2 p = {500, 900}) {
    auto e = At(p.x, p.y);
    car->OnPointerUp(e);
  }
  void Drag(Car* car, Vec2 p) {
    auto e = At(p.x, p.y);
    car->OnDrag(e);
  }
  // Sounds reach the audio layer (and the trace) when the frame is mixed.
  int Played(const std::string& id) {
    // Each call moves the world on by one frame, which counts towards tests that measure time in
    // frames. The result is the total since the game began, not since the last call.
    world.StepFrames(1);
    return game.SoundEffectsPlayed(id);
  }
  // Delivers a hand-made collision to one car only; the other object is not told. A test of a
  // crash between two cars has to call it once for each.
  void Crash(Car* car, GameObject* other, Vec3 contactWorld) {
    Collision3D c;
    c.gameObject = other;
    c.collider = other->GetComponent<Collider3D>();
    c.contacts.push_back({contactWorld, {}, 0});
    car->OnCollisionEnter(c);
  }

  // Must stay declared before world, whose initialiser calls into it: members are initialised in
  // declaration order.
  testing_support::GameWorld game;
  World& world = game.world();
  Spline* track = nullptr;
  int made = 0;
};

struct PressCase {
  const char* name;
  int heldFrames;
  bool bursts;
};
// Test names and failure messages show the case by its name.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class CarPressTest : public CarTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(CarPressTest, AShortPressBurstsAndALongerOneDoesNot) {
  Car* car = MakeCar(2);
  Press(car);
  world.StepFrames(GetParam().heldFrames);
  Release(car);
  if (GetParam().bursts) {
    EXPECT_FLOAT_EQ(car->speed(), 10);
  }
  EXPECT_EQ(Played("driving_speedup"), GetParam().bursts ? 1 : 0);
}

// At 60 frames a second, 12 frames are 0.2 s and 15 are 0.25 s. The middle case sits on the tap
// threshold itself and shows that reaching it already counts as a hold.
INSTANTIATE_TEST_SUITE_P(Presses, CarPressTest,
                         ::testing::Values(PressCase{"Tap0_2s", 12, true}, PressCase{"Press0_25s", 15, false},
                                           PressCase{"Hold1s", 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarTest, SpeedRelaxesTowardsCruisingAndStepsPerFrame) {
  Car* car = MakeCar(3);
  car->splineController()->SetSpline(track);
  car->splineController()->SetAbsolutePosition(10);
  car->SetSpeed(15);
  world.StepFrames(1);
  // 15 + (3 - 15) * 0.05 = 14.4, then the step is 14.4 / 60.
  EXPECT_NEAR(car->speed(), 14.4f, 1e-4f);
  EXPECT_NEAR(car->splineController()->position(), 10 + 14.4f / 60, 1e-4f);
  EXPECT_NEAR(car->transform().position().z, 10 + 14.4f / 60, 1e-3f);
  // The gap to cruising speed shrinks by a factor of 0.95 a frame, so 300 more frames leave far
  // less of the initial 12 than the tolerance. The car covers about 19 units in all and stays well
  // inside the track.
  world.StepSeconds(5);
  EXPECT_NEAR(car->speed(), 3, 0.01f);
}

TEST_F(CarTest, HoldingStopsTheCarAndASwipeFromTheHoldReleasesItWithABurst) {
  Car* car = MakeCar(2);
  car->splineController()->SetSpline(track);
  Press(car);
  world.StepFrames(15);
  EXPECT_EQ(car->speed(), 0) << "stopped once held for the tap threshold";
  // Measured after the stop, so that the distance driven during the first 0.25 s is left out. At
  // its cruising speed of 2 the car would cover about 2 units in the next second, far over the 0.1
  // allowed.
  const float before = car->splineController()->position();
  world.StepSeconds(1);
  EXPECT_EQ(car->speed(), 0);
  EXPECT_LT(car->splineController()->position() - before, 0.1f) << "only creeps by one frame's relaxation";
  // Five percent of the screen height, clearly past the two percent that makes a swipe. The finger
  // has not been lifted: the drag alone ends the hold.
  Drag(car, {500, 900 + 0.05f * world.device().height});
  EXPECT_FALSE(car->isPointerDown());
  EXPECT_FLOAT_EQ(car->speed(), 10);
  EXPECT_EQ(Played("driving_speedup"), 1);
  // The press was used up by the first swipe, so neither a much longer drag nor lifting the finger
  // may start a second burst.
  Drag(car, {500, 1400});
  Release(car);
  EXPECT_EQ(Played("driving_speedup"), 1) << "one burst per press";
  world.StepFrames(1);
  EXPECT_GT(car->speed(), 2) << "no longer held";
}

TEST_F(CarTest, ASwipeOfExactlyTwoPercentOfTheScreenIsNotYetASwipe) {
  Car* car = MakeCar(2);
  const float share = Car::kSwipeScreenShare * float(world.device().height);
  Press(car, {100, 100});
  Drag(car, {100, 100 + share});
  EXPECT_FALSE(car->isDrag);
  // The next float after share would be lost to rounding once 100 is added, because floats lie
  // further apart there; the extra 0.01 keeps the distance truly above the limit.
  Drag(car, {100, 100 + std::nextafter(share, 1e9f) + 0.01f});
  EXPECT_TRUE(car->isDrag);
  EXPECT_EQ(Played("driving_speedup"), 1);
}

TEST_F(CarTest, HeadOnCrashBouncesBackAndACrashFromBehindShovesForward) {
  Car* front = MakeCar(2, Car::SIZE::S, {0, 0, 0});
  Car* back = MakeCar(2, Car::SIZE::S, {0, 0, -1.7f});
  // The contact between the two: ahead of the back car, behind the front one.
  Crash(back, front->gameObject(), {0, 0.3f, -0.85f});
  // The same contact point gives opposite results. It lies at z -0.85, ahead of the back car at
  // -1.7 and behind the front car at 0, so one is thrown to -10 and the other to 10.
  Crash(front, back->gameObject(), {0, 0.3f, -0.85f});
  EXPECT_FLOAT_EQ(back->speed(), -10);
  EXPECT_FLOAT_EQ(front->speed(), 10);
  EXPECT_EQ(Played("driving_collide"), 2) << "each car of the crash plays its own sound";
}

TEST_F(CarTest, ALargeVehicleInACrashPlaysTheHeavySound) {
  Car* small = MakeCar(2, Car::SIZE::S, {0, 0, 0});
  Car* large = MakeCar(1, Car::SIZE::L, {0, 0, 2});
  // The small car receives the collision, so the heavy sound must come from the size of the other
  // vehicle.
  Crash(small, large->gameObject(), {0, 0, 1});
  EXPECT_EQ(Played("driving_collide_l"), 1);
  EXPECT_EQ(Played("driving_collide"), 0);
}

TEST_F(CarTest, AWallBouncesTheCarWithoutASound) {
  Car* car = MakeCar(2);
  // The wall has a collider but no Car component: the bounce needs just a contact, while the crash
  // sound needs another car.
  GameObject* wall = world.CreateObject("Wall");
  wall->AddComponent<Collider3D>();
  Crash(car, wall, {0, 0, 0.8f});
  EXPECT_FLOAT_EQ(car->speed(), -10);
  EXPECT_EQ(Played("driving_collide"), 0);
  EXPECT_EQ(Played("driving_collide_l"), 0);
}

TEST_F(CarTest, RealOverlapsReachBothCarsOnce) {
  Car* a = MakeCar(2, Car::SIZE::S, {0, 0, 0});
  Car* b = MakeCar(2, Car::SIZE::S, {0, 0, 1.2f});  // boxes 1.6 long: overlapping by 0.4
  // Nothing calls the handlers here; the world's own collision step has to find the overlap and
  // tell both cars.
  world.StepFrames(1);
  EXPECT_LT(a->speed(), 0) << "a was hit ahead";
  EXPECT_GT(b->speed(), 0) << "b was hit from behind";
  world.StepFrames(5);
  EXPECT_EQ(Played("driving_collide"), 2) << "a lasting overlap is one crash";
}

TEST_F(CarTest, HornSoundsAtMostOncePerIntervalAndNotBeforeIt) {
  Car* car = MakeCar(2);
  car->hornType = 1;
  world.StepFrames(23);  // 0.383 s after creation
  car->Horn();
  EXPECT_EQ(Played("driving_horn_m"), 0);
  world.StepFrames(1);  // 0.4 s
  car->Horn();
  EXPECT_EQ(Played("driving_horn_m"), 1);
  // Played steps a frame too, so these presses fall 7, 13, 19, 25 and 31 frames after the one that
  // sounded. The interval is 24 frames, so the fourth sounds and restarts the wait, and the fifth
  // comes too early.
  for (int i = 0; i < 5; ++i) {
    world.StepFrames(6);  // every 0.1 s
    car->Horn();
  }
  EXPECT_EQ(Played("driving_horn_m"), 2) << "0.1 s presses for 0.5 s sound once more";
  // Type 7 has no sound. Had that press restarted the timer, the valid press that follows in the
  // same frame would be silent.
  car->hornType = 7;
  world.StepSeconds(1);
  car->Horn();
  car->hornType = 2;
  car->Horn();
  EXPECT_EQ(Played("driving_horn_l"), 1) << "an unknown horn type leaves the timer alone";
}

TEST_F(CarTest, ATemplateSetsItsOwnTapThresholdAndHornInterval) {
  GameObject* o = world.CreateObject("Slow");
  o->AddComponent<SplineFollower>();
  Car* car = o->AddComponent<Car>();
  car->SetTemplate({.type = 5, .commonSpeed = 2, .speed = 2, .tapThreshold = 0.5f, .hornInterval = 1.0f});
  Press(car);
  world.StepFrames(24);  // 0.4 s: a tap for this car, a hold by the defaults
  EXPECT_FLOAT_EQ(car->speed(), 2) << "not stopped before its threshold";
  Release(car);
  EXPECT_EQ(Played("driving_speedup"), 1);
  // Waits out this car's full one-second interval, so that the next press is free to sound.
  world.StepFrames(60);
  car->hornType = 0;
  car->Horn();
  EXPECT_EQ(Played("driving_horn_s"), 1);
  world.StepFrames(48);  // 0.8 s later: past the default interval, within its own
  car->Horn();
  EXPECT_EQ(Played("driving_horn_s"), 1);
  // With the frames stepped by Played, the last two presses come 49 and 62 frames after the one
  // that sounded, on either side of the 60 frames of this car's interval.
  world.StepFrames(12);
  car->Horn();
  EXPECT_EQ(Played("driving_horn_s"), 2);
}

TEST_F(CarTest, WithoutSoundEffectsTheCarIsSilentButStillSpeedsUpAudibly) {
  Car* car = MakeCar(2, Car::SIZE::L);
  Car* other = MakeCar(2, Car::SIZE::S, {0, 0, 5});
  car->playSE = false;
  // The second stepped next outlasts the default horn interval, so the silent horn can be put down
  // to this flag and not to the timer.
  world.StepSeconds(1);
  car->Horn();
  Crash(car, other->gameObject(), {0, 0, 1});
  EXPECT_FLOAT_EQ(car->speed(), -10) << "still bounces";
  EXPECT_EQ(Played("driving_horn_s"), 0);
  EXPECT_EQ(Played("driving_collide_l"), 0);
  // Pressed and released within one frame, the shortest possible tap. Its burst sound is not
  // governed by playSE.
  Press(car);
  Release(car);
  EXPECT_EQ(Played("driving_speedup"), 1);
}

}  // namespace
