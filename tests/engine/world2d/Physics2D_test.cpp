// 2D trigger contacts: enter once per contact start, exit on separation.
#include "engine/world2d/Physics2D.h"

#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;
using Strings = std::vector<std::string>;

// Moves one collider past another and checks the trigger messages frame by frame. Two Recorders
// and the test share one log through shared_ptr; Frame empties it, steps the world once and
// returns a copy. A test thus compares the messages of a single frame, in order, with Figure's
// before Target's. The shape test needs no frames: it asks the colliders directly.
class Triggers : public ::testing::Test {
protected:
  testing_support::TestWorld tw;
  World& w = tw.world();
  std::shared_ptr<Strings> log = std::make_shared<Strings>();
  GameObject* figure = MakePiece(w, "Figure", {-3, 0, 0});
  GameObject* target = MakePiece(w, "Target", {0, 0, 0});
  void SetUp() override {
    figure->AddComponent<Recorder>(log);
    target->AddComponent<Recorder>(log);
    target->GetComponent<Collider2D>()->isTrigger = true;
  }
  Strings Frame() {
    log->clear();
    tw.StepFrames(1);
    return *log;
  }
};

TEST_F(Triggers, EnterIsToldOncePerContactToBothObjects) {
  EXPECT_EQ(Frame(), Strings{});
  figure->transform().localPosition.x = -0.5f;  // overlapping now
  EXPECT_EQ(Frame(), (Strings{"Figure:enter:Target", "Target:enter:Figure"}));
  figure->transform().localPosition.x = -0.2f;  // still overlapping
  EXPECT_EQ(Frame(), Strings{});
  EXPECT_EQ(Physics2D::Of(w).contactCount(), 1);
  figure->transform().localPosition.x = -3;
  EXPECT_EQ(Frame(), (Strings{"Figure:exit:Target", "Target:exit:Figure"}));
  figure->transform().localPosition.x = 0.9f;  // touching again from the other side
  EXPECT_EQ(Frame(), (Strings{"Figure:enter:Target", "Target:enter:Figure"}));
}

TEST_F(Triggers, OnlyEnabledCollidersWithATriggerMeet) {
  target->GetComponent<Collider2D>()->isTrigger = false;
  figure->transform().localPosition.x = 0;
  EXPECT_EQ(Frame(), Strings{}) << "two solid colliders are no trigger contact";
  target->GetComponent<Collider2D>()->isTrigger = true;
  target->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(Frame(), Strings{});
  target->GetComponent<Collider2D>()->SetEnabled(true);
  EXPECT_EQ(Frame(), (Strings{"Figure:enter:Target", "Target:enter:Figure"}));
  // A disabled handler hears nothing; the other still does.
  figure->GetComponent<Recorder>()->SetEnabled(false);
  // Switching Target off and on ends the contact and starts a new one; the messages of the frame
  // between are dropped.
  target->SetActive(false);
  Frame();
  target->SetActive(true);
  EXPECT_EQ(Frame(), (Strings{"Target:enter:Figure"}));
}

TEST(Collider2DShapes, CirclesBoxesAndTurnedBoxes) {
  testing_support::TestWorld tw;
  World& w = tw.world();
  GameObject* a = w.CreateObject("A");
  auto* box = a->AddComponent<BoxCollider2D>();
  box->size = {2, 1};
  a->transform().SetLocalEulerAngles({0, 0, 45});
  GameObject* b = w.CreateObject("B");
  auto* circle = b->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;
  b->transform().localScale = {2, 1, 1};  // radius scales by the larger axis
  // (0.6, 0.6) is 0.85 along the long side, whose half is 1. (0.8, -0.2) is 0.71 across it, where
  // the half is 0.5.
  EXPECT_TRUE(box->OverlapPoint({0.6f, 0.6f}));   // along the turned long side
  EXPECT_FALSE(box->OverlapPoint({0.8f, -0.2f}));  // across it
  EXPECT_TRUE(circle->OverlapPoint({0.95f, 0}));
  b->transform().localPosition = {1.5f, -1.5f, 0};
  // The circle's centre is 2.12 from the box's, straight across the long side; a radius of 1 and a
  // half width of 0.5 reach only 1.5.
  EXPECT_FALSE(circle->IsTouching(*box));
  b->transform().localPosition = {1.2f, 0.2f, 0};
  EXPECT_TRUE(circle->IsTouching(*box));
  GameObject* c = w.CreateObject("C");
  auto* other = c->AddComponent<BoxCollider2D>();
  c->transform().localPosition = {0.9f, -0.9f, 0};
  // The turned box's bounds reach 1.06 along both axes, so the other's centre at (0.9, -0.9) is
  // already inside them; a bounds test alone would report a touch.
  EXPECT_FALSE(box->IsTouching(*other));  // the bounding boxes overlap, the shapes do not
  c->transform().localPosition = {0.8f, -0.8f, 0};
  EXPECT_TRUE(box->IsTouching(*other));
}

}  // namespace
