// Derived pictures of a figure: silhouette, drop shadow, emboss.
#include "engine/render/ImageEffects.h"

#include <gtest/gtest.h>

namespace {
using engine::Rgba8;
using engine::Texture;

// A w x h transparent picture with an opaque red square [x0, x1) x [y0, y1).
std::shared_ptr<Texture> Square(int w, int h, int x0, int y0, int x1, int y1) {
  auto t = Texture::Create(w, h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) t->SetPixel(x, y, {255, 0, 0, 255});
  return t;
}

TEST(ImageEffects, SilhouetteIsWhiteWithTheFiguresAlpha) {
  auto fig = Square(8, 8, 2, 2, 6, 6);
  fig->SetPixel(2, 2, {10, 20, 30, 128});  // a half-transparent corner
  auto s = engine::MakeSilhouette(*fig);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width(), 8);
  EXPECT_EQ(s->GetPixel(4, 4), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(s->GetPixel(2, 2), (Rgba8{255, 255, 255, 128}));
  EXPECT_EQ(s->GetPixel(0, 0).a, 0);
  EXPECT_EQ(s->GetPixel(6, 6).a, 0);
}

TEST(ImageEffects, DropShadowKeepsTheFigureCentredAndShadowsDownRight) {
  engine::DropShadowStyle style;
  style.offsetX = 3;
  style.offsetY = 3;
  style.blurRadius = 2;
  style.opacity = 0.5f;
  auto fig = Square(10, 10, 2, 2, 8, 8);
  auto out = engine::MakeDropShadow(*fig, style);
  ASSERT_TRUE(out);
  const int m = engine::DropShadowMargin(style);
  EXPECT_EQ(m, 5);
  ASSERT_EQ(out->width(), 10 + 2 * m);
  ASSERT_EQ(out->height(), 10 + 2 * m);
  // The opaque figure covers its shadow exactly where it was, shifted by the margin.
  EXPECT_EQ(out->GetPixel(5 + m, 5 + m), (Rgba8{255, 0, 0, 255}));
  // Below-right of the figure: dark, half-transparent shadow.
  Rgba8 below = out->GetPixel(8 + m + 1, 8 + m + 1);
  EXPECT_EQ(below.r, 0);
  EXPECT_GT(below.a, 60);
  EXPECT_LE(below.a, 128);
  // Above-left of the figure the shadow does not reach.
  EXPECT_EQ(out->GetPixel(2 + m - 2, 2 + m - 2).a, 0);
  // The picture's corners stay clear.
  EXPECT_EQ(out->GetPixel(0, 0).a, 0);
  EXPECT_EQ(out->GetPixel(out->width() - 1, out->height() - 1).a, 0);
}

TEST(ImageEffects, EmbossLightsUpperLeftEdgesAndDarkensLowerRightOnes) {
  engine::EmbossStyle style;
  style.depth = 2;
  auto fig = Square(20, 20, 3, 3, 17, 17);
  auto e = engine::MakeEmboss(*fig, style);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->width(), 20);
  Rgba8 upperLeft = e->GetPixel(3, 3), lowerRight = e->GetPixel(16, 16);
  EXPECT_EQ(upperLeft.r, 255);
  EXPECT_GT(upperLeft.a, 100);
  EXPECT_EQ(lowerRight.r, 0);
  EXPECT_GT(lowerRight.a, 100);
  EXPECT_EQ(e->GetPixel(10, 10).a, 0);  // flat middle
  EXPECT_EQ(e->GetPixel(1, 1).a, 0);    // outside the figure
  EXPECT_EQ(e->GetPixel(18, 18).a, 0);
}

}  // namespace
