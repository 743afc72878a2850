// The game's screen in a browser page: the device profile made from what the
// page reports (its size in CSS pixels, the device pixel ratio, the
// language, the safe-area insets) and the way the portrait screen sits in
// the page's canvas (scaled to fit, centred, the rest black), so that a
// touch in CSS pixels of the page lands on the right device pixel.
#pragma once
#include "engine/base/Device.h"
#include "engine/base/Math.h"

#include <string_view>

namespace engine {

// What the page knows of its screen.
struct PageMetrics {
  double cssWidth = 390, cssHeight = 844;  // the page's viewport in CSS pixels
  double pixelRatio = 1;                   // device pixels per CSS pixel
  std::string_view languageTag = "en-US";  // navigator.language (BCP 47)
  double insetTop = 0, insetRight = 0, insetBottom = 0, insetLeft = 0;  // CSS pixels
};

// The portrait screen placed in the page's canvas. The canvas has the page's
// device pixels up to a budget (kCanvasPixels): a phone at pixel ratio 3
// gets a drawing buffer at ratio 2, as sharp as the eye tells apart at a
// phone's distance, and the browser scales it to the page. The screen's
// own pixels (the game's coordinates) stay the page's device pixels.
class PageFit {
public:
  // 390 x 844 CSS pixels at ratio 2 and a little more; a canvas is never
  // below one pixel per CSS pixel.
  static constexpr double kCanvasPixels = 1.4e6;

  // A portrait page is the screen itself (at its device pixels); a
  // landscape one (a desktop browser) holds a 9:16 screen as high as the page.
  static DeviceProfile ProfileFor(const PageMetrics& page);

  PageFit(const DeviceProfile& device, const PageMetrics& page);
  // The canvas's size in pixels, and those pixels per CSS pixel.
  int canvasWidth() const { return canvasWidth_; }
  int canvasHeight() const { return canvasHeight_; }
  double canvasRatio() const { return canvasRatio_; }
  // Where the screen is drawn in the canvas (canvas pixels, origin top-left).
  float scale() const { return scale_; }
  float offsetX() const { return offsetX_; }
  float offsetY() const { return offsetY_; }
  // Screen pixels (origin bottom-left) of a point in CSS pixels of the page.
  Vec2 PageToScreen(double cssX, double cssY) const;
  // CSS pixels of the page (origin top-left) of a screen point.
  Vec2 ScreenToPage(Vec2 screen) const;

private:
  int screenWidth_, screenHeight_;
  double pixelRatio_;
  double canvasRatio_;
  int canvasWidth_, canvasHeight_;
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;              // on the canvas
  float pageScale_ = 1, pageOffsetX_ = 0, pageOffsetY_ = 0;  // on the page's device pixels
};

}  // namespace engine
