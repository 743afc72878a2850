// PageFit: arithmetic only, shared by the browser build and its tests.
#include "engine/backends/PageFit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

DeviceProfile PageFit::ProfileFor(const PageMetrics& page) {
  DeviceProfile p = *DeviceProfile::ByName("web");
  double ratio = std::isfinite(page.pixelRatio) && page.pixelRatio > 0 ? std::clamp(page.pixelRatio, 0.5, 8.0) : 1.0;
  double cssW = std::isfinite(page.cssWidth) ? std::max(page.cssWidth, 90.0) : 390.0;
  double cssH = std::isfinite(page.cssHeight) ? std::max(page.cssHeight, 160.0) : 844.0;
  bool portrait = cssH >= cssW;
  double screenCssW = portrait ? cssW : cssH * 9.0 / 16.0;
  p.width = std::max(1, int(std::lround(screenCssW * ratio)));
  p.height = std::max(1, int(std::lround(cssH * ratio)));
  p.density = float(ratio);
  p.dpi = float(96.0 * ratio);
  // Insets belong to the page's edges: a screen in the middle of a landscape
  // page keeps only the top and bottom ones.
  auto px = [&](double css) { return float(std::clamp(std::isfinite(css) ? css : 0.0, 0.0, cssH / 2) * ratio); };
  float left = portrait ? px(page.insetLeft) : 0, right = portrait ? px(page.insetRight) : 0;
  float top = px(page.insetTop), bottom = px(page.insetBottom);
  p.safeArea = Rect(left, bottom, std::max(0.0f, float(p.width) - left - right),
                    std::max(0.0f, float(p.height) - top - bottom));
  std::string locale(page.languageTag);
  std::replace(locale.begin(), locale.end(), '-', '_');
  p.language = LanguageFromLocale(locale);
  std::string country = CountryFromLocale(locale);
  if (!country.empty()) p.country = country;
  return p;
}

namespace {
// Canvas pixels per CSS pixel: the page's ratio within the budget, such
// that the canvas's width is whole pixels (its height then within half a
// pixel of the page's shape).
double CanvasRatio(const PageMetrics& page, double pixelRatio) {
  const double cssPixels = page.cssWidth * page.cssHeight;
  if (!(std::isfinite(cssPixels) && cssPixels > 0)) return pixelRatio;
  const double budget = std::sqrt(PageFit::kCanvasPixels / cssPixels);
  if (budget >= pixelRatio) return pixelRatio;
  if (budget <= 1) return std::min(pixelRatio, 1.0);
  return std::max(1.0, std::floor(page.cssWidth * budget) / page.cssWidth);
}
}  // namespace

PageFit::PageFit(const DeviceProfile& device, const PageMetrics& page)
    : screenWidth_(std::max(device.width, 1)),
      screenHeight_(std::max(device.height, 1)),
      pixelRatio_(std::isfinite(page.pixelRatio) && page.pixelRatio > 0 ? page.pixelRatio : 1.0),
      canvasRatio_(CanvasRatio(page, pixelRatio_)),
      canvasWidth_(std::max(1, int(std::lround(page.cssWidth * canvasRatio_)))),
      canvasHeight_(std::max(1, int(std::lround(page.cssHeight * canvasRatio_)))) {
  // On the page's device pixels, for touches.
  const float pageWidth = float(std::max(1L, std::lround(page.cssWidth * pixelRatio_)));
  const float pageHeight = float(std::max(1L, std::lround(page.cssHeight * pixelRatio_)));
  pageScale_ = std::min(pageWidth / float(screenWidth_), pageHeight / float(screenHeight_));
  pageOffsetX_ = (pageWidth - pageScale_ * float(screenWidth_)) / 2;
  pageOffsetY_ = (pageHeight - pageScale_ * float(screenHeight_)) / 2;
  // On the canvas, for drawing.
  scale_ = std::min(float(canvasWidth_) / float(screenWidth_), float(canvasHeight_) / float(screenHeight_));
  offsetX_ = (float(canvasWidth_) - scale_ * float(screenWidth_)) / 2;
  offsetY_ = (float(canvasHeight_) - scale_ * float(screenHeight_)) / 2;
}

Vec2 PageFit::PageToScreen(double cssX, double cssY) const {
  float x = (float(cssX * pixelRatio_) - pageOffsetX_) / pageScale_;
  float yFromTop = (float(cssY * pixelRatio_) - pageOffsetY_) / pageScale_;
  return {x, float(screenHeight_) - yFromTop};
}

Vec2 PageFit::ScreenToPage(Vec2 screen) const {
  const double x = (double(pageOffsetX_) + double(pageScale_) * screen.x) / pixelRatio_;
  const double y = (double(pageOffsetY_) + double(pageScale_) * (double(screenHeight_) - screen.y)) / pixelRatio_;
  return {float(x), float(y)};
}

}  // namespace engine
