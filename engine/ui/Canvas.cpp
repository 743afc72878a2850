// Canvas scaling and root layout.
#include "engine/ui/Canvas.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRegistry.h"

#include <cmath>

namespace engine {

// Works out which screen pixels a canvas covers and how many of them one canvas unit takes, then
// places the root rectangle and transform to match. pixelRect feeds scaleFactor, both feed size
// and canvasToScreen, and UpdateRootLayout writes the results out. Nothing is cached here, so a
// changed screen size or reference resolution counts from the next call.
bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root;
}

Camera* Canvas::renderCamera() const {
  if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
  return worldCamera.get();
}

bool Canvas::isShown() const {
  if (renderMode == RenderMode::ScreenSpaceCamera && worldCamera) return worldCamera->isActiveAndEnabled();
  return true;
}

Rect Canvas::pixelRect() const {
  if (Camera* cam = renderCamera()) return cam->pixelRect();
  const DeviceProfile& d = world().device();
  return {0, 0, float(d.width), float(d.height)};
}

float Canvas::scaleFactor() const {
  Rect r = pixelRect();
  // An empty rectangle or reference has no usable logarithm, and size() divides by this result.
  if (r.width <= 0 || r.height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blending the logarithms lets opposite ratios cancel: 1500 x 667 pixels against 750 x 1334
  // gives 1 and -1, so a match of 0.5 yields a scale of 1, where averaging 2 and 0.5 would yield
  // 1.25.
  float lw = std::log2(r.width / referenceResolution.x);
  float lh = std::log2(r.height / referenceResolution.y);
  return std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::size() const {
  Rect r = pixelRect();
  float s = scaleFactor();
  return {r.width / s, r.height / s};
}

Affine2D Canvas::canvasToScreen() const {
  Rect r = pixelRect();
  Affine2D m = Affine2D::Scale(scaleFactor());
  m.tx = r.x + r.width * 0.5f;
  m.ty = r.y + r.height * 0.5f;
  return m;
}

void Canvas::UpdateRootLayout() {
  RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  Vec2 s = size();
  if (rt) {
    rt->rect_ = {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};  // the root's origin is the canvas centre
    rt->written_ = false;
  }
  if (!transform().parent()) {
    Affine2D m = canvasToScreen();
    Transform& t = transform();
    t.localPosition = {m.tx, m.ty, t.localPosition.z};
    t.localRotation = Quat::Identity();
    t.localScale = {m.a, m.a, m.a};
  }
}

void Canvas::OnEnable() {
  UiRaycaster::Of(world());
  AddEnabled(UiRegistry::Of(world()).canvases, this);
  if (auto* rt = GetComponent<RectTransform>()) rt->canvas_ = this;
}

void Canvas::OnDisable() {
  RemoveEnabled(UiRegistry::Of(world()).canvases, this);
  // The link is cleared only while it still points here, so another canvas's link survives.
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->canvas_ == this) rt->canvas_ = nullptr;
}

}  // namespace engine
