// The browser backend: the game in a page's canvas. Frames run on the
// browser's animation frames with game time as on the desktop (real seconds
// since the last frame, a stall counting as at most 0.1 s); touch and the
// mouse are the one finger, in CSS pixels of the page mapped onto the
// portrait screen (PageFit); a hidden page pauses the game; the trace goes
// to the page's script as Module.pondraTrace (one JSON string a line);
// addresses the game opens go to a new tab, copied text to the clipboard.
// Each frame is drawn with WebGL on the canvas (WebGlRenderer), only what
// changed since the last one, the screen placed in it as PageFit says (the
// canvas within its pixel budget), again whenever the page changes size.
// Browser build only.
#pragma once
#include "engine/backends/Backend.h"
#include "engine/backends/PageFit.h"
#include "engine/render/web/WebGlRenderer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class WebBackend : public Backend {
public:
  // What the page reports now (size, pixel ratio, language, safe area).
  static PageMetrics MeasurePage();
  // The page's language tag alone (navigator.language, BCP 47), without
  // measuring the page.
  static std::string PageLanguageTag();

  // Takes the canvas (a CSS selector), sizes it for the device's screen and
  // listens to its touch and mouse events. Frames are drawn with WebGL on
  // it; without a context (an error in the log) the game runs undrawn.
  static std::unique_ptr<WebBackend> Create(World& world, const std::string& canvasSelector);
  ~WebBackend() override;

  bool PumpEvents(World& world) override;
  double NextFrameSeconds() override;
  void Present(World& world) override;
  bool headless() const override { return false; }

  // Runs `frame` on every animation frame until it returns false (returns at
  // once: the browser drives the loop).
  static void RunOnAnimationFrames(std::function<bool()> frame);
  // Hands each trace line of the world to the page's script.
  static void TraceToPage(World& world);

  const PageFit& fit() const { return fit_; }
  // Null when the page gave no WebGL context.
  WebGlRenderer* renderer() const { return renderer_.get(); }

  // Called from the page's event callbacks.
  void OnPointer(int phase, int finger, double cssX, double cssY);
  void OnHidden(bool hidden);
  void OnFrameTime(double milliseconds);
  // Escape, the back key, went down or up.
  void OnBackKey(bool down);
  // The page changed size (a turned phone, a resized window): the canvas
  // takes the page's new pixel size and the screen is placed in it afresh.
  void OnResize();

private:
  WebBackend(World& world, std::string canvas, PageFit fit);
  // Puts the screen where fit_ says in the canvas.
  void Place();
  World& world_;
  std::string canvas_;
  PageFit fit_;
  std::unique_ptr<WebGlRenderer> renderer_;
  int finger_ = -1;  // -1: none; -2: the mouse
  double lastMs_ = -1, nowMs_ = -1;
};

}  // namespace engine
