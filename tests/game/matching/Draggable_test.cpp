// Drag input: the order of the gesture's callback lists, the lift above the
// finger, the follow step per frame, canDrag, and trigger contacts.
#include "engine/backends/Backend.h"
#include "engine/world2d/Camera.h"
#include "engine/world2d/Collider2D.h"
#include "engine/input/InputSystem.h"
#include "game/matching/Draggable.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using Kavuri::Pondra::Draggable;

namespace {

// Gestures go in as screen positions and come out as two parallel logs: each callback appends its
// name to events and, at the same index, whether it was given a pointer event to hadEvent. Down,
// Move and Up hand over one input event and then step the world, so the callbacks have run by the
// time the helper returns.
class DraggableTest : public ::testing::Test {
protected:
  DraggableTest() {
    InstallEngineServices(world);
    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->transform().localPosition = {0, 0, -10};
    camera = cameraObject->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->isMain = true;

    GameObject* piece = world.CreateObject("Piece");
    piece->AddComponent<BoxCollider2D>()->size = {1, 1};
    drag = piece->AddComponent<Draggable>();
    Record(drag->OnPointerDownCallBack, "down");
    Record(drag->OnPointerUpCallBack, "up");
    Record(drag->OnPointerUpWithNoDragCallBack, "up-no-drag");
    Record(drag->OnBeginDragCallBack, "begin");
    Record(drag->OnEndDragCallBack, "end");
    Record(drag->OnTriggerEnter2DCallBack, "trigger");
  }

  // The name is taken by value and copied into the lambda, because the list calls it long after
  // Record has returned. The lambda also holds this, so the fixture has to outlive the gestures.
  void Record(Kavuri::Pondra::EventDraggable& list, std::string name) {
    list.Add([this, name](Draggable* d, PointerEventData* e) {
      EXPECT_EQ(d, drag);
      events.push_back(name);
      hadEvent.push_back(e != nullptr);
    });
  }

  Vec2 Screen(Vec2 worldPoint) const {
    Vec3 s = camera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0});
    return {s.x, s.y};
  }
  // One frame of input: the event, then a frame of `seconds`.
  void Down(Vec2 worldPoint, double seconds = 1.0 / 60) {
    Vec2 s = Screen(worldPoint);
    input.PointerDown(s.x, s.y);
    world.Step(seconds);
  }
  void Move(Vec2 worldPoint, double seconds = 1.0 / 60) {
    Vec2 s = Screen(worldPoint);
    input.PointerMove(s.x, s.y);
    world.Step(seconds);
  }
  void Up(Vec2 worldPoint) {
    Vec2 s = Screen(worldPoint);
    input.PointerUp(s.x, s.y);
    world.Step(1.0 / 60);
  }
  Vec3 position() const { return drag->transform().position(); }

  // Members are initialised in this order: world refers into tw and input is looked up from world,
  // so tw has to stay first.
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  InputSystem& input = InputSystem::Of(world);
  Camera* camera = nullptr;
  Draggable* drag = nullptr;
  std::vector<std::string> events;
  std::vector<bool> hadEvent;
};

using Events = std::vector<std::string>;

TEST_F(DraggableTest, APressAndReleaseWithoutADragReportsTheReleaseWithoutDragAndLeavesTheObject) {
  Down({0, 0});
  Move({0.02f, 0});  // well inside the drag threshold
  Up({0.02f, 0});
  EXPECT_EQ(events, (Events{"down", "up", "up-no-drag"}));
  EXPECT_EQ(position(), Vec3(0, 0, 0));
  EXPECT_FALSE(drag->isDragging());
}

TEST_F(DraggableTest, AFullDragReportsDownBeginUpThenEndAndMovesOnEveryMove) {
  Down({0, 0});
  Vec3 last = position();
  for (float x : {0.5f, 1.0f, 1.5f}) {
    Move({x, 0});
    EXPECT_NE(position(), last) << "each drag event moves the object";
    last = position();
  }
  EXPECT_TRUE(drag->isDragging());
  Up({1.5f, 0});
  // The release is reported before the end of the drag, and a release that ends a drag does not
  // add "up-no-drag".
  EXPECT_EQ(events, (Events{"down", "begin", "up", "end"}));
  EXPECT_FALSE(drag->isDragging());
}

TEST_F(DraggableTest, WithCanDragOffTheObjectStaysButBeginAndEndAreStillReported) {
  // canDrag holds back the movement alone. The gesture is still tracked, so code that listens for
  // the end of a drag keeps working while the object is pinned.
  drag->canDrag = false;
  Down({0, 0});
  Move({1, 1});
  Move({2, 2});
  Up({2, 2});
  EXPECT_EQ(events, (Events{"down", "begin", "up", "end"}));
  EXPECT_EQ(position(), Vec3(0, 0, 0));
}

TEST_F(DraggableTest, AtSixtyFramesEachDragEventClosesThreeTenthsOfTheWay) {
  // The follow share fits 18 times the frame time, capped at 1, so 1/60 s gives 0.3. No grab
  // offset is in play: one taken with the finger at x = 1 would be -1 and keep the piece at x = 0.
  Down({0, 0});
  Move({1, 0});  // target (1, 0.55)
  EXPECT_NEAR(position().x, 0.3f, 1e-5f);
  EXPECT_NEAR(position().y, 0.3f * Draggable::kLiftUnits, 1e-5f);
  // The tiny change in y makes this a fresh drag event while the target's x stays 1, so x goes
  // from 0.3 to 0.3 + 0.7 * 0.3 = 0.51.
  Move({1, 0.001f});
  EXPECT_NEAR(position().x, 0.3f + 0.7f * 0.3f, 1e-4f);
}

TEST_F(DraggableTest, AnyStartingDepthIsPulledTowardsTheBoard) {
  drag->transform().localPosition = {0, 0, 2};
  Down({0, 0});
  Move({0.5f, 0});
  EXPECT_NEAR(position().z, 2 * 0.7f, 1e-5f);
  // Depth closes on 0 by the same share as x and y: 2 became 1.4 in the short frame, and this 0.1
  // s frame covers the whole rest, so the result is exactly 0.
  Move({0.5f, 0.001f}, 0.1);
  EXPECT_EQ(position().z, 0);
}

// A frame of 1/18 s or longer lands the object on its target in one step.
struct LiftCase {
  const char* name;
  bool useOffset;
  double frameSeconds;
};
// Test names and failure messages show the case by its name.
void PrintTo(const LiftCase& c, std::ostream* os) { *os << c.name; }

class DraggableLiftTest : public DraggableTest, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(DraggableLiftTest, TheObjectGoesAboveTheFingerWithOrWithoutItsGrabOffsetAndNeverOvershoots) {
  const LiftCase& c = GetParam();
  drag->useOffset = c.useOffset;
  const Vec3 start{0.25f, 0.2f, 0};
  drag->transform().localPosition = start;
  Down({0, 0});
  Move({0.3f, 0});  // past the threshold: the drag begins here, the grab offset is taken
  const Vec2 beginScreen = Screen({0.3f, 0});
  // The offset is measured from where the piece stood before the first follow step: (0.25, 0.2)
  // minus (0.3, 0) is (-0.05, 0.2). With the lift of 0.55 the target is then (1.45, -0.25), or
  // (1.5, -0.45) without the offset. Going through pixels and back gives the expected values the
  // same rounding as the input.
  const Vec3 offset = start - camera->ScreenToWorldPoint({beginScreen.x, beginScreen.y, 0});
  Move({1.5f, -1.0f}, c.frameSeconds);
  const Vec2 fingerScreen = Screen({1.5f, -1.0f});
  const Vec3 finger = camera->ScreenToWorldPoint({fingerScreen.x, fingerScreen.y, 0});
  Vec3 expected{finger.x, finger.y, 0};
  if (c.useOffset) expected = {expected.x + offset.x, expected.y + offset.y, 0};
  expected.y += Draggable::kLiftUnits;
  EXPECT_FLOAT_EQ(position().x, expected.x);
  EXPECT_FLOAT_EQ(position().y, expected.y);
  EXPECT_EQ(position().z, 0);
  world.Step(0.1);  // the finger rests: no drag event, no move
  EXPECT_FLOAT_EQ(position().x, expected.x);
  EXPECT_FLOAT_EQ(position().y, expected.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, DraggableLiftTest,
                         ::testing::Values(LiftCase{"WithoutOffsetLongFrame", false, 0.1},
                                           LiftCase{"WithOffsetLongFrame", true, 0.1},
                                           LiftCase{"WithoutOffsetFrameOfOneEighteenth", false, 1.0 / 18},
                                           LiftCase{"WithOffsetFrameOfOneEighteenth", true, 1.0 / 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DraggableTest, ATriggerContactIsReportedOnceWithoutAPointerEvent) {
  GameObject* zone = world.CreateObject("Zone");
  zone->transform().localPosition = {3, 0, 0};
  auto* trigger = zone->AddComponent<BoxCollider2D>();
  trigger->isTrigger = true;
  world.StepFrames(2);
  EXPECT_TRUE(events.empty());
  // The object is put into the zone without any gesture. Three frames of lasting contact must
  // still give a single entry, since only the start of the contact counts.
  drag->transform().localPosition = {3, 0, 0};
  world.StepFrames(3);
  EXPECT_EQ(events, (Events{"trigger"}));
  EXPECT_EQ(hadEvent, (std::vector<bool>{false}));
}

}  // namespace
