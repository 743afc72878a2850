// UI tween shortcuts: they drive the right value to the end on time, keep
// the other channels, and die with their component.
#include "engine/ui/UiTweens.h"

#include "engine/core/World.h"
#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;

// A tween made between frames is advanced from the next frame on, so its
// time runs from the last frame's time.
class UiTweens : public ::testing::Test {
protected:
  testing_support::TestWorld tw;
  World& w = tw.world();
  Canvas* canvas = MakeCanvas(w, "Dialog");
  CanvasGroup* group = canvas->GetComponent<CanvasGroup>();
  RectTransform* frame = MakeRect(*canvas->gameObject(), "Frame", {0, 150}, {300, 200});
  Image* image = frame->gameObject()->AddComponent<Image>();
};

TEST_F(UiTweens, CanvasGroupFadeEndsExactlyOnTime) {
  FadeTo(*group, 0, 0.3f);
  tw.StepFrames(9);
  EXPECT_GT(group->alpha, 0);
  EXPECT_LT(group->alpha, 1);
  tw.StepFrames(9);
  EXPECT_EQ(group->alpha, 0);
}

TEST_F(UiTweens, AnchoredPositionMovesOneOrBothAxes) {
  AnchorPosYTo(*frame, 8, 0.3f).SetEase(Ease::Linear);
  tw.StepFrames(9);
  EXPECT_NEAR(frame->anchoredPosition().y, 79, 0.01f);
  tw.StepFrames(9);
  EXPECT_EQ(frame->anchoredPosition(), (Vec2{0, 8}));
  AnchorPosXTo(*frame, 40, 0.1f);
  tw.StepFrames(6);
  EXPECT_EQ(frame->anchoredPosition(), (Vec2{40, 8}));
  AnchorPosTo(*frame, {-5, -6}, 0.1f);
  tw.StepFrames(6);
  EXPECT_EQ(frame->anchoredPosition(), (Vec2{-5, -6}));
  EXPECT_FLOAT_EQ(frame->transform().localPosition.x, -5);
}

TEST_F(UiTweens, ColourAndAlphaTweensOfImagesAndSprites) {
  image->color = {1, 0, 0, 1};
  FadeTo(*image, 0.25f, 0.2f);
  auto* sprite = w.CreateObject("Fig")->AddComponent<SpriteRenderer>();
  ColorTo(*sprite, {0.5f, 0.5f, 0.5f, 1}, 0.4f);
  tw.StepFrames(12);
  EXPECT_EQ(image->color, (Color{1, 0, 0, 0.25f}));
  tw.StepFrames(12);
  EXPECT_EQ(sprite->color, (Color{0.5f, 0.5f, 0.5f, 1}));
  ColorTo(*image, Color::White(), 0.2f);
  FadeTo(*sprite, 0, 0.2f);
  tw.StepFrames(12);
  EXPECT_EQ(image->color, Color::White());
  EXPECT_EQ(sprite->color, (Color{0.5f, 0.5f, 0.5f, 0}));
}

TEST_F(UiTweens, TweensDieWithTheirComponentAndCanBeKilledByIt) {
  Tween fade = FadeTo(*image, 0, 1);
  Tween move = AnchorPosXTo(*frame, 100, 1);
  tw.StepFrames(3);
  EXPECT_EQ(w.tweens().Kill(frame), 1);
  EXPECT_FALSE(move.IsActive());
  w.Destroy(frame->gameObject());
  tw.StepFrames(2);
  EXPECT_FALSE(fade.IsActive());
  tw.StepFrames(60);  // the dead image is never touched again
}

}  // namespace
