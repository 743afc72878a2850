// WebBackend: Emscripten's HTML5 event API on the canvas, the safe-area
// insets read through a probe element styled with env(safe-area-inset-*).
#include "engine/backends/web/WebBackend.h"

#include "engine/base/Log.h"
#include "engine/base/UrlOpener.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Keyboard.h"
#include "engine/sdk/JavaBridge.h"
#include "engine/ui/RenderSystem.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Connects the browser's events, clock and canvas to the engine's World. Create sizes the canvas,
// makes the renderer and registers plain callback functions, which reach the backend through the
// pointer `current`. Input, visibility and resize events act on the world or the backend between
// frames. Each animation frame first stores the browser's timestamp, then runs the stored frame
// function, so NextFrameSeconds can turn timestamps into game time. fit_ ties it together: the
// same placement sizes the canvas, positions the drawing and maps pointers back to screen pixels,
// so a resize has to renew all three.
constexpr double kMaxFrameSeconds = 0.1;  // a stall (a hidden tab) is not a leap in time
enum Phase { kDown = 0, kMove = 1, kUp = 2 };

// clang-format off
EM_JS(void, pondra_measure_page, (double* out), {
  var probe = document.createElement("div");
  probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;" +
      "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  var s = getComputedStyle(probe);
  var v = [window.innerWidth, window.innerHeight, window.devicePixelRatio || 1,
           parseFloat(s.paddingTop) || 0, parseFloat(s.paddingRight) || 0,
           parseFloat(s.paddingBottom) || 0, parseFloat(s.paddingLeft) || 0];
  document.body.removeChild(probe);
  for (var i = 0; i < v.length; i++) HEAPF64[(out >> 3) + i] = v[i];
});

// Returns a buffer from the module's own heap, which the caller must free. Its size counts UTF-8
// bytes, not characters, plus the terminating zero.
EM_JS(char*, pondra_page_language, (), {
  var tag = (navigator.languages && navigator.languages[0]) || navigator.language || "en-US";
  var size = lengthBytesUTF8(tag) + 1;
  var p = _malloc(size);
  stringToUTF8(tag, p, size);
  return p;
});

EM_JS(void, pondra_trace_line, (const char* line), {
  (Module.pondraTrace = Module.pondraTrace || []).push(UTF8ToString(line));
});

// A new tab that cannot reach back into the game's page.
EM_JS(void, pondra_open_url, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

// Copying is best effort: without a clipboard object nothing happens, and a refused write is
// swallowed so that it doesn't surface as an unhandled rejection.
EM_JS(void, pondra_copy_text, (const char* text), {
  if (navigator.clipboard) navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
});

// Assigning width or height reallocates and clears the drawing buffer, even when the value is
// unchanged.
EM_JS(void, pondra_size_canvas, (const char* selector, int width, int height), {
  var canvas = document.querySelector(UTF8ToString(selector));
  if (!canvas) return;
  canvas.width = width;
  canvas.height = height;
});
// clang-format on

// The page's URL opener: World::OpenURL has checked the address; a store
// link opens the store's page.
class PageUrlOpener final : public UrlOpener {
public:
  // With noopener, window.open returns null whether or not a tab opened, so true means only that
  // the request was made.
  bool Open(const std::string& url, std::string*) override {
    pondra_open_url(DesktopUrlFor(url).c_str());
    return true;
  }
};

WebBackend* current = nullptr;

// An event lists the unchanged touches too, so those are skipped; otherwise a resting finger would
// repeat the phase of another. A cancelled touch counts as up, which frees the finger slot when
// the system takes the gesture over.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (!current) return EM_FALSE;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? kDown : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMove : kUp;
    current->OnPointer(phase, int(t.identifier), double(t.targetX), double(t.targetY));
  }
  return EM_TRUE;  // no scrolling, zooming or synthesized mouse events
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!current) return EM_FALSE;
  // A move passes whatever its button field says; presses and releases count for the main button
  // (0) only.
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && e->button != 0) return EM_FALSE;
  int phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? kDown : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? kMove : kUp;
  current->OnPointer(phase, -2, double(e->targetX), double(e->targetY));
  return EM_TRUE;
}

// Escape is the back key; every other key stays with the page.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  if (!current || std::strcmp(e->key, "Escape") != 0) return EM_FALSE;
  // A held key's repeats are consumed without being passed on, so one press gives one KeyDown.
  if (!e->repeat) current->OnBackKey(type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (current) current->OnHidden(e->hidden);
  return EM_FALSE;
}

EM_BOOL OnWindowResize(int, const EmscriptenUiEvent*, void*) {
  if (current) current->OnResize();
  return EM_FALSE;
}

// The one frame function, kept in a static because it must outlive the call that starts the loop.
std::function<bool()>& FrameFunction() {
  static std::function<bool()> frame;
  return frame;
}

EM_BOOL OnAnimationFrame(double milliseconds, void*) {
  // The time must be stored before the frame runs, or NextFrameSeconds would measure the previous
  // interval.
  if (current) current->OnFrameTime(milliseconds);
  auto& frame = FrameFunction();
  if (!frame) return EM_FALSE;
  if (!frame()) {
    // Dropping the function releases what it captured; returning EM_FALSE then ends the browser's
    // loop.
    frame = nullptr;
    return EM_FALSE;
  }
  return EM_TRUE;
}

}  // namespace

std::string WebBackend::PageLanguageTag() {
  char* tag = pondra_page_language();
  std::string language = tag ? tag : "en-US";
  free(tag);
  return language;
}

PageMetrics WebBackend::MeasurePage() {
  // The seven slots follow the order in which pondra_measure_page writes them: width, height,
  // ratio, then insets clockwise from the top.
  double v[7] = {};
  pondra_measure_page(v);
  // The static keeps the view valid after the return, but the next call overwrites it, so an
  // earlier result's languageTag must not be read after that.
  static std::string language;  // PageMetrics holds a view
  language = PageLanguageTag();
  PageMetrics m;
  m.cssWidth = v[0];
  m.cssHeight = v[1];
  m.pixelRatio = v[2];
  m.insetTop = v[3];
  m.insetRight = v[4];
  m.insetBottom = v[5];
  m.insetLeft = v[6];
  m.languageTag = language;
  return m;
}

WebBackend::WebBackend(World& world, std::string canvas, PageFit fit)
    : world_(world), canvas_(std::move(canvas)), fit_(fit) {}

std::unique_ptr<WebBackend> WebBackend::Create(World& world, const std::string& canvasSelector) {
  PageFit fit(world.device(), MeasurePage());
  std::unique_ptr<WebBackend> backend(new WebBackend(world, canvasSelector, fit));
  pondra_size_canvas(canvasSelector.c_str(), fit.canvasWidth(), fit.canvasHeight());
  const DeviceProfile& d = world.device();
  backend->renderer_ = WebGlRenderer::Create(canvasSelector, d.width, d.height);
  // A frame that changes nothing draws nothing; one that moves a figure
  // draws the figure's rectangles again.
  if (backend->renderer_) backend->renderer_->SetDrawOnlyChanges(true);
  backend->Place();
  // Points into the backend's own string, which outlives these registrations.
  const char* c = backend->canvas_.c_str();
  emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, &OnTouch);
  emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, &OnTouch);
  emscripten_set_touchend_callback(c, nullptr, EM_TRUE, &OnTouch);
  emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, &OnTouch);
  emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, &OnMouse);
  emscripten_set_mousemove_callback(c, nullptr, EM_TRUE, &OnMouse);
  emscripten_set_mouseup_callback(c, nullptr, EM_TRUE, &OnMouse);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, &OnVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, &OnWindowResize);
  // Keys are heard on the window because a canvas receives them only while it has focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, &OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, &OnKey);
  world.SetUrlOpener(std::make_unique<PageUrlOpener>());
  JavaBridge& bridge = JavaBridge::Of(world);
  // Neither this writer nor the URL opener refers to the backend, so the world may keep both after
  // it is gone.
  bridge.clipboardWriter = [](const std::string& text) { pondra_copy_text(text.c_str()); };
  // The page has no Java runtime, but the access log's helper answers from
  // the page all the same.
  if (!bridge.hasJavaRuntime()) bridge.RegisterPlayerAndAccessLogClasses();
  current = backend.get();
  return backend;
}

WebBackend::~WebBackend() {
  if (current == this) current = nullptr;
  renderer_.reset();
  const char* c = canvas_.c_str();
  // Registering a null callback removes the handler set in Create.
  emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(c, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

void WebBackend::OnPointer(int phase, int finger, double cssX, double cssY) {
  // One finger: the first one down (or the mouse); the others are ignored.
  if (phase == kDown && finger_ == -1) finger_ = finger;
  // With touch 5 down, a touch 7 is dropped here. After 5 lifts, finger_ is -1, so 7's moves are
  // still dropped until a new press. A hovering mouse (-2) stops here too.
  if (finger != finger_) return;
  if (phase == kMove && finger == -2 && finger_ != -2) return;
  Vec2 p = fit_.PageToScreen(cssX, cssY);
  InputSystem& input = InputSystem::Of(world_);
  if (phase == kDown) input.PointerDown(p.x, p.y);
  else if (phase == kMove) input.PointerMove(p.x, p.y);
  else {
    input.PointerUp(p.x, p.y);
    finger_ = -1;
  }
}

void WebBackend::OnResize() {
  // Only the placement is renewed: the device profile, and with it the game's coordinates, stays
  // as it was.
  fit_ = PageFit(world_.device(), MeasurePage());
  pondra_size_canvas(canvas_.c_str(), fit_.canvasWidth(), fit_.canvasHeight());
  Place();
}

void WebBackend::Place() {
  if (renderer_)
    renderer_->SetPlacement(fit_.canvasWidth(), fit_.canvasHeight(), fit_.scale(), fit_.offsetX(), fit_.offsetY());
}

void WebBackend::OnHidden(bool hidden) { world_.SetApplicationPaused(hidden); }

void WebBackend::OnFrameTime(double milliseconds) { nowMs_ = milliseconds; }

void WebBackend::OnBackKey(bool down) {
  Keyboard& keyboard = Keyboard::Of(world_);
  if (down) keyboard.KeyDown(Key::Escape);
  else keyboard.KeyUp(Key::Escape);
}

bool WebBackend::PumpEvents(World&) { return true; }  // events arrive by callback, between frames

double WebBackend::NextFrameSeconds() {
  // The first frame has no predecessor and counts as 1/60 s. Timestamps 1000 and 1020 give 0.02 s;
  // 1000 and 6000 give 5 s, cut to 0.1. A second call without a new timestamp gives 0.
  double seconds = lastMs_ < 0 || nowMs_ < 0 ? 1.0 / 60.0 : (nowMs_ - lastMs_) / 1000.0;
  lastMs_ = nowMs_;
  return std::clamp(seconds, 0.0, kMaxFrameSeconds);
}

void WebBackend::Present(World& world) {
  // No swap follows, since the browser shows the canvas once the animation callback returns.
  if (renderer_) RenderSystem::Of(world).Render(*renderer_);
}

void WebBackend::RunOnAnimationFrames(std::function<bool()> frame) {
  // Stored before the loop is requested, as an empty function ends it. This call returns at once,
  // so `frame` must not capture the caller's locals by reference.
  FrameFunction() = std::move(frame);
  emscripten_request_animation_frame_loop(&OnAnimationFrame, nullptr);
}

void WebBackend::TraceToPage(World& world) {
  // The dumped string lives until the call ends, which is enough because the script makes its own
  // copy.
  world.traceSink = [](const nlohmann::json& line) { pondra_trace_line(line.dump().c_str()); };
}

}  // namespace engine
