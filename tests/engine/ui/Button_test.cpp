// Buttons: click on release without a drag while interactable, pressed tint.
#include "engine/ui/Button.h"

#include "engine/input/InputSystem.h"
#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;

// Drives one 300 x 100 button with simulated pointer events and counts the calls of its click
// handler. Tap steps a frame after the press and another after the release, so the two fall into
// different frames. The counter runs on through a test, so a refused click shows as an unchanged
// total. Members are built in declaration order: the world must stand before the canvas, and the
// rectangle before its components.
class ButtonTest : public ::testing::Test {
protected:
  testing_support::TestWorld tw;
  World& w = tw.world();
  InputSystem& input = InputSystem::Of(w);
  Canvas* canvas = MakeCanvas(w, "Title");
  RectTransform* rt = MakeRect(*canvas->gameObject(), "Start", {}, {300, 100});
  Image* image = rt->gameObject()->AddComponent<Image>();
  Button* button = rt->gameObject()->AddComponent<Button>();
  int clicks = 0;
  void SetUp() override { button->onClick.Add([this] { ++clicks; }); }
  void Tap(float x = 540, float y = 960) {
    input.PointerDown(x, y);
    tw.StepFrames(1);
    input.PointerUp(x, y);
    tw.StepFrames(1);
  }
};

TEST_F(ButtonTest, ClickCallsTheHandlersOnce) {
  Tap();
  EXPECT_EQ(clicks, 1);
  // At 1.44 px per canvas unit the button is 432 px wide and ends at x = 756, so 840 misses it.
  Tap(540 + 300, 960);  // beside it
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DragOffOrNotInteractableMeansNoClick) {
  input.PointerDown(540, 960);
  tw.StepFrames(1);
  input.PointerMove(540, 1300);
  tw.StepFrames(1);
  input.PointerUp(540, 1300);
  tw.StepFrames(1);
  EXPECT_EQ(clicks, 0);
  canvas->GetComponent<CanvasGroup>()->interactable = false;
  Tap();
  EXPECT_EQ(clicks, 0);
  // Switched back on first, so that the button's own flag alone refuses the next tap.
  canvas->GetComponent<CanvasGroup>()->interactable = true;
  button->interactable = false;
  Tap();
  EXPECT_EQ(clicks, 0);
  button->interactable = true;
  Tap();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TintShowsPressedAndDisabledWithoutTouchingTheColour) {
  image->color = {1, 0, 0, 1};
  input.PointerDown(540, 960);
  tw.StepFrames(1);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(image->transitionTint, button->pressedColor);
  input.PointerUp(540, 960);
  tw.StepFrames(1);
  EXPECT_EQ(image->transitionTint, button->normalColor);
  button->interactable = false;
  tw.StepFrames(1);
  EXPECT_EQ(image->transitionTint, button->disabledColor);
  EXPECT_EQ(image->color, (Color{1, 0, 0, 1}));
}

}  // namespace
