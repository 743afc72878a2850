// Rectangle layout (anchors, pivot, anchored position, size), canvas
// scaling by width on several screens, and screen/rectangle conversions.
#include "engine/ui/RectTransform.h"

#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;

// Checks rectangle placement from three sides: a child's local rectangle and pivot position under
// a 400 x 200 parent, the canvas scale on several devices, and screen points taken back into local
// space. The tests set layout properties and, save for one, read the results with no frame stepped
// in between. ExpectRect compares rectangles given from their pivot, so {-50, -25, 100, 50} is a
// 100 x 50 one with its pivot in the middle; the tolerance absorbs float rounding.
void ExpectRect(Rect r, Rect want) {
  EXPECT_NEAR(r.x, want.x, 1e-3f);
  EXPECT_NEAR(r.y, want.y, 1e-3f);
  EXPECT_NEAR(r.width, want.width, 1e-3f);
  EXPECT_NEAR(r.height, want.height, 1e-3f);
}

class RectLayout : public ::testing::Test {
protected:
  testing_support::TestWorld tw;
  World& w = tw.world();
  Canvas* canvas = MakeCanvas(w, "Canvas");
  // A 400 x 200 parent in the middle of the canvas, pivot at its centre.
  RectTransform* parent = MakeRect(*canvas->gameObject(), "Parent", {}, {400, 200});
};

TEST_F(RectLayout, AnchorsPivotAndOffsetsPlaceTheRectangle) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect rect;          // local, origin at the pivot
    Vec2 localPosition; // of the pivot in the parent's local space
  };
  // The size is the anchors' span of the parent plus sizeDelta. The margin row: 400 x 200 plus
  // (-20, -40) gives 380 x 160, and a middle pivot puts its lower left at (-190, -80). The banner
  // row: a tenth of 200 is 20 high, and its pivot on the lower edge lands at y = -100.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {-50, -25, 100, 50}, {10, 20}},
      {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-200, -100, 400, 200}, {0, 0}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {-190, -80, 380, 160}, {0, 0}},
      {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {0, 0, 10, 10}, {-195, -95}},
      {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {10, 10}, {-10, -10, 10, 10}, {195, 95}},
      {"horizontal strip", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 30}, {-40, 30}, {-180, -15, 360, 30}, {0, 30}},
      {"banner strip (0,0)-(1,0.1)", {0, 0}, {1, 0.1f}, {0.5f, 0}, {0, 0}, {0, 0}, {-200, 0, 400, 20}, {0, -100}},
      {"pivot at the top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -8}, {100, 40}, {-50, -40, 100, 40}, {0, 92}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* rt = MakeRect(*parent->gameObject(), c.name);
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetSizeDelta(c.sizeDelta);
    rt->SetAnchoredPosition(c.position);
    ExpectRect(rt->rect(), c.rect);
    EXPECT_NEAR(rt->transform().localPosition.x, c.localPosition.x, 1e-3f);
    EXPECT_NEAR(rt->transform().localPosition.y, c.localPosition.y, 1e-3f);
  }
}

TEST_F(RectLayout, AnchoredPositionSurvivesParentResizeAndAnchorChanges) {
  RectTransform* rt = MakeRect(*parent->gameObject(), "Child");
  rt->SetAnchors({1, 1}, {1, 1});
  rt->SetAnchoredPosition({-10, -10});
  EXPECT_NEAR(rt->transform().localPosition.x, 190, 1e-3f);
  parent->SetSizeDelta({600, 200});
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{-10, -10}));
  // The result is dropped; the call lays the child out against the resized parent before its
  // transform is read. The parent's right edge is now at 300, so x becomes 290.
  rt->rect();
  EXPECT_NEAR(rt->transform().localPosition.x, 290, 1e-3f);
  // A fit area change sets anchors only; offsets stay as they were.
  RectTransform* fit = MakeRect(*canvas->gameObject(), "FitArea");
  fit->Stretch();
  fit->SetAnchors({0, 0.09375f}, {1, 1});
  EXPECT_EQ(fit->sizeDelta(), (Vec2{0, 0}));
  EXPECT_NEAR(fit->rect().height, canvas->size().y * (1 - 0.09375f), 1e-2f);
}

TEST_F(RectLayout, WritingTheTransformMovesTheAnchoredPosition) {
  RectTransform* rt = MakeRect(*parent->gameObject(), "Child", {10, 0});
  rt->transform().localPosition.x = 50;
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{50, 0}));
  // A frame must not bring back the old anchored x of 10.
  tw.StepFrames(1);
  EXPECT_FLOAT_EQ(rt->transform().localPosition.x, 50);
}

TEST_F(RectLayout, OffsetsMoveOneEdgeAtATime) {
  RectTransform* rt = MakeRect(*parent->gameObject(), "Child");
  rt->Stretch({0, 0}, {1, 1}, {10, 20}, {-30, -40});
  // The edges run from -200 + 10 = -190 to 200 - 30 = 170, which makes 360; the height is 200 - 20
  // - 40 = 140.
  ExpectRect(rt->rect(), {-180, -70, 360, 140});
  EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
  EXPECT_EQ(rt->offsetMax(), (Vec2{-30, -40}));
  // The right and upper edges move out to the parent's, so the width grows by 30 and the height by
  // 40.
  rt->SetOffsetMax({0, 0});
  EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
  ExpectRect(rt->rect(), {-195, -90, 390, 180});
}

TEST_F(RectLayout, NativeSizeIsTheSpritesPixelsAtTheReferenceScale) {
  RectTransform* rt = MakeRect(*parent->gameObject(), "Icon", {}, {10, 10});
  rt->Stretch();
  auto* image = rt->gameObject()->AddComponent<Image>();
  image->sprite = Sprite::Create(SolidTexture(64, 32, {255, 255, 255, 255}), 200);  // 2 texture pixels per unit
  // 64 pixels at 200 per unit are 0.32 units, or 32 at 100 reference pixels per unit. The anchors
  // must fall together, or the stretched span of the parent would be added to the size.
  image->SetNativeSize();
  EXPECT_EQ(rt->anchorMax(), rt->anchorMin());
  EXPECT_EQ(rt->sizeDelta(), (Vec2{32, 16}));
}

TEST(CanvasScaling, CanvasIs750UnitsWideOnEveryScreen) {
  struct Case {
    const char* device;
    float scale;
    float height;  // canvas units
  };
  // The width is fixed, so the height follows from the screen's shape: 1536 x 2048 gives a scale
  // of 2.048, and 2048 / 2.048 = 1000 units.
  const Case cases[] = {
      {"android-phone", 1080.0f / 750, 1920 * 750.0f / 1080},
      {"android-phone-tall", 1080.0f / 750, 2340 * 750.0f / 1080},
      {"android-tablet", 1536.0f / 750, 2048 * 750.0f / 1536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    testing_support::TestWorld tw({c.device});
    Canvas* canvas = MakeCanvas(tw.world(), "Canvas");
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
    EXPECT_NEAR(canvas->size().x, 750, 1e-3f);
    EXPECT_NEAR(canvas->size().y, c.height, 1e-2f);
    // The upper-right corner of the canvas is the screen's.
    RectTransform* corner = MakeRect(*canvas->gameObject(), "Corner", {}, {0, 0});
    corner->SetAnchors({1, 1}, {1, 1});
    // The rectangle has no size, so its corners coincide on the anchor point.
    auto pts = corner->GetScreenCorners();
    EXPECT_NEAR(pts[2].x, tw.world().device().width, 1e-2f);
    EXPECT_NEAR(pts[2].y, tw.world().device().height, 1e-2f);
  }
  testing_support::TestWorld tw({"desktop"});
  Canvas* canvas = MakeCanvas(tw.world(), "Canvas");
  const auto& d = tw.world().device();
  EXPECT_NEAR(canvas->size().y, d.height * 750.0f / d.width, 1e-2f);
  // The height is now held at 1334 units, and size() shows it without a stepped frame.
  canvas->matchWidthOrHeight = 1;  // by height instead
  EXPECT_NEAR(canvas->size().y, 1334, 1e-2f);
}

TEST_F(RectLayout, ScreenPointsConvertToLocalPointsThroughScaleAndRotation) {
  // Phone: 1.44 px per unit, canvas centre at (540, 960).
  RectTransform* rt = MakeRect(*parent->gameObject(), "Child", {100, 0}, {50, 50});
  Vec2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {540 + 144, 960}, nullptr, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  // Half of 50 units is 36 px, so 30 px from the centre is inside and 40 px outside.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {540 + 144 + 30, 960}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {540 + 144 + 40, 960}));
  // The parent turned a quarter and doubled: the child now lies above the centre.
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().localScale = {2, 2, 1};
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {540, 960 + 288}, nullptr, local));
  EXPECT_NEAR(local.x, 0, 1e-2f);
  EXPECT_NEAR(local.y, 0, 1e-2f);
  // The child's own x axis now points up the screen, so 28.8 px higher is 10 units along x, not y.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {540, 960 + 288 + 2.88f * 10}, nullptr, local));
  EXPECT_NEAR(local.x, 10, 1e-2f);
  EXPECT_NEAR(local.y, 0, 1e-2f);
  // Degenerate rectangles convert nothing.
  parent->transform().localScale = {0, 0, 1};
  // A zero scale cannot be inverted, so the call reports failure rather than a point.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {540, 960}, nullptr, local));
}

}  // namespace
