// Transform shortcuts: each moves, scales or turns the right property in the
// right space, turns the short way, and dies with its object.
#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace engine;

namespace {

// Starts transform tweens on a world's own manager, steps the world and compares the object's
// local or world values with the target. The fixture's child sits under a displaced parent, so a
// shortcut that works in the wrong space ends at the wrong place. The last two tests end tweens
// early, by destroying the object and by killing through its transform, and check what is left
// running.
void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Shortest distance between two angles in degrees.
float AngleGap(float a, float b) {
  // Angles that differ by whole turns count as equal: 350 and 10 differ by 340, and the smaller
  // way round is 20. A gap of 370 is first reduced to 10.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

class TransformTweensTest : public ::testing::Test {
protected:
  TransformTweensTest() {
    parent = world.CreateObject("Parent");
    // This offset separates the two spaces: world x 4 is local x -6 for the child.
    parent->transform().localPosition = {10, 0, 0};
    child = world.CreateObject("Child", &parent->transform());
    child->transform().localPosition = {1, 2, 3};
  }
  // Must stay above the world reference, which is initialised from it.
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
};

struct ShortcutCase {
  const char* name;
  std::function<Tween(TweenManager&, Transform&)> start;
  // Both values are checked for each case, so a move that also changes the scale fails.
  Vec3 localPosition, localScale;
};

TEST_F(TransformTweensTest, EachShortcutEndsOnItsTargetInItsOwnSpace) {
  const ShortcutCase cases[] = {
      {"world move", [](auto& m, auto& t) { return TweenMove(m, t, {0, 5, 0}, 0.5f); }, {-10, 5, 0}, {1, 1, 1}},
      {"world move x", [](auto& m, auto& t) { return TweenMoveX(m, t, 4, 0.5f); }, {-6, 2, 3}, {1, 1, 1}},
      {"world move y", [](auto& m, auto& t) { return TweenMoveY(m, t, 7, 0.5f); }, {1, 7, 3}, {1, 1, 1}},
      {"world move z", [](auto& m, auto& t) { return TweenMoveZ(m, t, -1, 0.5f); }, {1, 2, -1}, {1, 1, 1}},
      {"local move", [](auto& m, auto& t) { return TweenLocalMove(m, t, {4, 4, 4}, 0.5f); }, {4, 4, 4}, {1, 1, 1}},
      {"local move x", [](auto& m, auto& t) { return TweenLocalMoveX(m, t, -2, 0.5f); }, {-2, 2, 3}, {1, 1, 1}},
      {"local move y", [](auto& m, auto& t) { return TweenLocalMoveY(m, t, 9, 0.5f); }, {1, 9, 3}, {1, 1, 1}},
      {"local move z", [](auto& m, auto& t) { return TweenLocalMoveZ(m, t, 8, 0.5f); }, {1, 2, 8}, {1, 1, 1}},
      {"uniform scale", [](auto& m, auto& t) { return TweenScale(m, t, 2.0f, 0.5f); }, {1, 2, 3}, {2, 2, 2}},
      {"scale", [](auto& m, auto& t) { return TweenScale(m, t, Vec3{1, 3, 0.5f}, 0.5f); }, {1, 2, 3}, {1, 3, 0.5f}},
      {"scale x", [](auto& m, auto& t) { return TweenScaleX(m, t, 0.2f, 0.5f); }, {1, 2, 3}, {0.2f, 1, 1}},
      {"scale y", [](auto& m, auto& t) { return TweenScaleY(m, t, 0.9f, 0.5f); }, {1, 2, 3}, {1, 0.9f, 1}},
      {"scale z", [](auto& m, auto& t) { return TweenScaleZ(m, t, 4, 0.5f); }, {1, 2, 3}, {1, 1, 4}},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& t = child->transform();
    // The cases share one child, so each begins from the same pose.
    t.localPosition = {1, 2, 3};
    t.localScale = {1, 1, 1};
    // The returned handle is dropped; the manager keeps the tween running without it.
    c.start(world.tweens(), t);
    tw.StepFrames(15);  // made between frames: 15 frames of motion, half way
    // Each case changes one of the two values and the other matches from the start, so only both
    // together mean that the target is reached.
    EXPECT_FALSE(t.localPosition == c.localPosition && t.localScale == c.localScale) << "still on the way";
    tw.StepFrames(15);
    ExpectNear(t.localPosition, c.localPosition);
    ExpectNear(t.localScale, c.localScale);
    EXPECT_EQ(world.tweens().ActiveCount(), 0);
  }
}

TEST_F(TransformTweensTest, RotationTurnsTheShortWayRound) {
  Transform& t = child->transform();
  t.SetLocalEulerAngles({0, 0, 350});
  // From 350 to 10 the short way is 20 degrees up through 360. Linear easing puts the half-way
  // point at exactly 0, while the long way round would be at 180 there.
  TweenLocalRotate(world.tweens(), t, {0, 0, 10}, 0.5f).SetEase(Ease::Linear);
  tw.StepFrames(15);
  EXPECT_LT(AngleGap(t.localEulerAngles().z, 0), 0.01f) << "through 0, not through 180";
  tw.StepFrames(15);
  EXPECT_LT(AngleGap(t.localEulerAngles().z, 10), 0.01f);
}

TEST_F(TransformTweensTest, WorldRotationAccountsForTheParentAndRelativeAddsToTheStart) {
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  Transform& t = child->transform();
  TweenRotate(world.tweens(), t, {0, 0, 45}, 0.5f);
  tw.StepFrames(40);
  // The parent contributes 90 degrees, so a world angle of 45 needs a local one of -45.
  EXPECT_LT(AngleGap(t.eulerAngles().z, 45), 0.01f);
  EXPECT_LT(AngleGap(t.localEulerAngles().z, -45), 0.01f);

  t.SetLocalEulerAngles({0, 0, 350});
  // The end is the start plus the given angles: 350 + 90 = 440, which is the same direction as 80.
  TweenLocalRotate(world.tweens(), t, {0, 0, 90}, 0.5f).SetRelative();
  tw.StepFrames(40);
  EXPECT_LT(AngleGap(t.localEulerAngles().z, 80), 0.01f);
}

TEST_F(TransformTweensTest, TweensDieQuietlyWithTheirObject) {
  int callbacks = 0;
  // Registers OnKill as well, to show that losing the object runs neither callback.
  TweenMove(world.tweens(), child->transform(), {0, 0, 0}, 1.0f)
      .OnComplete([&] { ++callbacks; })
      .OnKill([&] { ++callbacks; });
  TweenScale(world.tweens(), child->transform(), 3.0f, 1.0f).OnComplete([&] { ++callbacks; });
  tw.StepFrames(10);
  world.Destroy(child);
  // Goes well past the 60 frames the tweens would have needed, so a late completion would be
  // counted.
  tw.StepFrames(80);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(world.tweens().ActiveCount(), 0);
}

TEST_F(TransformTweensTest, KillByTransformStopsOnlyThatTransformsTweens) {
  Transform& mine = child->transform();
  Transform& other = parent->transform();
  TweenLocalMoveX(world.tweens(), mine, 5, 1.0f);
  TweenScale(world.tweens(), mine, 2.0f, 1.0f);
  TweenLocalMoveY(world.tweens(), other, 5, 1.0f);
  tw.StepFrames(5);
  EXPECT_TRUE(world.tweens().IsTweening(&mine));
  // The return value counts the killed tweens: the move and the scale, but not the parent's move.
  // They stop where they are instead of jumping to the end.
  EXPECT_EQ(world.tweens().Kill(&mine), 2);
  const Vec3 held = mine.localPosition;
  tw.StepFrames(70);
  EXPECT_EQ(mine.localPosition, held);
  // The other tween has had 75 frames for its 1 s and has arrived.
  EXPECT_EQ(other.localPosition.y, 5);
}

}  // namespace
