// The browser page's screen: the profile made from the page and where a
// touch in CSS pixels lands on the screen.
#include "engine/backends/PageFit.h"

#include <gtest/gtest.h>

#include <string>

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

  // The canvas keeps to its pixel budget, the screen filling it; touches
  // land on the screen's own pixels all the same.
  PageFit fit(p, page);
  EXPECT_EQ(fit.canvasWidth(), 804);
  EXPECT_EQ(fit.canvasHeight(), 1740);
  EXPECT_FLOAT_EQ(fit.scale(), 804.0f / 1170);
  EXPECT_NEAR(fit.scale() * 2532, 1740, 0.5);
  // Page top-left is the screen's top-left; the screen's origin is bottom-left.
  EXPECT_EQ(fit.PageToScreen(0, 0), engine::Vec2(0, 2532));
  EXPECT_EQ(fit.PageToScreen(195, 422), engine::Vec2(585, 1266));
  EXPECT_EQ(fit.PageToScreen(390, 844), engine::Vec2(1170, 0));
  EXPECT_EQ(fit.ScreenToPage({585, 1266}), engine::Vec2(195, 422));
}

TEST(PageFitTest, TheCanvasHasThePagesPixelsUpToItsBudgetAndNeverFewerThanCssPixels) {
  struct Case {
    double cssWidth, cssHeight, ratio;
    int canvasWidth, canvasHeight;
  };
  for (const Case& c : {Case{390, 844, 2, 780, 1688},      // within the budget: the page's own
                        Case{390, 844, 3, 804, 1740},      // a phone at 3: ratio 2.06
                        Case{430, 932, 3, 803, 1740},      // a large phone at 3
                        Case{768, 1024, 2, 1024, 1365},    // a tablet at 2: ratio 1.33
                        Case{2560, 1440, 1, 2560, 1440},   // a large desktop window: one per CSS pixel
                        Case{2560, 1440, 2, 2560, 1440}}) {
    const PageMetrics page{c.cssWidth, c.cssHeight, c.ratio, "en-US"};
    const PageFit fit(PageFit::ProfileFor(page), page);
    SCOPED_TRACE(std::to_string(c.cssWidth) + "x" + std::to_string(c.cssHeight) + "@" + std::to_string(c.ratio));
    EXPECT_EQ(fit.canvasWidth(), c.canvasWidth);
    EXPECT_EQ(fit.canvasHeight(), c.canvasHeight);
    if (c.ratio > 1 && c.cssWidth * c.cssHeight < PageFit::kCanvasPixels) {
      EXPECT_LE(double(fit.canvasWidth()) * fit.canvasHeight(), PageFit::kCanvasPixels);
    }
  }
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
  PageFit fit(p, wider);  // 1560 x 1688 pixels: a canvas of 1137 x 1230
  EXPECT_EQ(fit.canvasWidth(), 1137);
  EXPECT_FLOAT_EQ(fit.scale(), 1230.0f / 1688);
  EXPECT_NEAR(fit.offsetX(), (1137 - fit.scale() * 780) / 2, 1e-3);
  EXPECT_EQ(fit.PageToScreen(195, 0), engine::Vec2(0, 1688));
  EXPECT_EQ(fit.PageToScreen(390, 422), engine::Vec2(390, 844));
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
