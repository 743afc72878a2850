// The browser page's screen: the profile made from the page and where a
// touch in CSS pixels lands on the screen.
#include "engine/backends/PageFit.h"

#include <gtest/gtest.h>

namespace {

using engine::PageFit;
using engine::PageMetrics;

TEST(PageFitTest, APortraitPhonePageIsTheScreenAtItsDevicePixels) {
  PageMetrics page{390, 844, 3, "ja-JP"};
  auto p = PageFit::ProfileFor(page);
  EXPECT_EQ(p.width, 1170);
  EXPECT_EQ(p.height, 2532);
  EXPECT_FLOAT_EQ(p.density, 3);
  EXPECT_EQ(p.platform, engine::Platform::Web);
  EXPECT_EQ(p.language, "Japanese");
  EXPECT_EQ(p.country, "JP");
  EXPECT_EQ(p.safeArea, engine::Rect(0, 0, 1170, 2532));

  PageFit fit(p, page);
  EXPECT_EQ(fit.canvasWidth(), 1170);
  EXPECT_EQ(fit.canvasHeight(), 2532);
  EXPECT_FLOAT_EQ(fit.scale(), 1);
  // Page top-left is the screen's top-left; the screen's origin is bottom-left.
  EXPECT_EQ(fit.PageToScreen(0, 0), engine::Vec2(0, 2532));
  EXPECT_EQ(fit.PageToScreen(195, 422), engine::Vec2(585, 1266));
  EXPECT_EQ(fit.PageToScreen(390, 844), engine::Vec2(1170, 0));
}

TEST(PageFitTest, ALandscapePageHoldsAPortraitScreenCentredAndLetterboxed) {
  PageMetrics page{1280, 720, 1, "en-GB"};
  auto p = PageFit::ProfileFor(page);
  EXPECT_EQ(p.width, 405);
  EXPECT_EQ(p.height, 720);
  EXPECT_EQ(p.language, "English");
  EXPECT_EQ(p.country, "GB");

  PageFit fit(p, page);
  EXPECT_FLOAT_EQ(fit.scale(), 1);
  EXPECT_FLOAT_EQ(fit.offsetX(), (1280 - 405) / 2.0f);
  EXPECT_FLOAT_EQ(fit.offsetY(), 0);
  EXPECT_EQ(fit.PageToScreen(fit.offsetX(), 720), engine::Vec2(0, 0));
  // A touch on the black band left of the screen falls outside it.
  EXPECT_LT(fit.PageToScreen(10, 360).x, 0);
  // And back: a screen point is where the page touches it.
  for (engine::Vec2 screen : {engine::Vec2(0, 0), engine::Vec2(200, 360), engine::Vec2(405, 720)}) {
    engine::Vec2 css = fit.ScreenToPage(screen);
    EXPECT_NEAR(fit.PageToScreen(css.x, css.y).x, screen.x, 1e-3);
    EXPECT_NEAR(fit.PageToScreen(css.x, css.y).y, screen.y, 1e-3);
  }
  EXPECT_EQ(fit.ScreenToPage({0, 720}), engine::Vec2(fit.offsetX(), 0));
}

TEST(PageFitTest, APageResizedAfterStartKeepsTheScreenAndScalesIt) {
  PageMetrics start{390, 844, 2, "en-US"};
  auto p = PageFit::ProfileFor(start);  // 780 x 1688
  PageMetrics wider{780, 844, 2, "en-US"};
  PageFit fit(p, wider);
  EXPECT_FLOAT_EQ(fit.scale(), 1);
  EXPECT_FLOAT_EQ(fit.offsetX(), 390);
  EXPECT_EQ(fit.PageToScreen(390, 0), engine::Vec2(390, 1688));
}

TEST(PageFitTest, SafeAreaInsetsBecomeTheProfilesSafeArea) {
  PageMetrics page{390, 844, 3, "en-US", 47, 0, 34, 0};
  auto p = PageFit::ProfileFor(page);
  EXPECT_EQ(p.safeArea, engine::Rect(0, 102, 1170, 2532 - 141 - 102));
}

TEST(PageFitTest, NonsenseFromThePageStillGivesAUsableScreen) {
  PageMetrics page{0, -5, std::numeric_limits<double>::quiet_NaN(), ""};
  auto p = PageFit::ProfileFor(page);
  EXPECT_GT(p.width, 0);
  EXPECT_GT(p.height, p.width);
  EXPECT_FLOAT_EQ(p.density, 1);
  EXPECT_EQ(p.language, "English");
}

}  // namespace
