// The top-down UI layout walk and the canvas order.
#include "engine/ui/UiLayout.h"

#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRegistry.h"

#include <algorithm>
#include <typeinfo>

namespace engine {

struct UiLayoutAccess {
  // The loop compares type_info addresses and skips a destroyed component; only when no component
  // matches does the lookup fall through to RectTransform::Of.
  static RectTransform* FindRect(GameObject& o) {
    // RectTransform is final: its type_info identifies it. Comparing the
    // addresses is the fast path; Of() is the exact answer when it misses.
    static const std::type_info* const kType = &typeid(RectTransform);
    for (auto& c : o.components()) {
      const Component& component = *c;
      if (&typeid(component) == kType && !c->destroyed()) return static_cast<RectTransform*>(c.get());
    }
    return RectTransform::Of(o);
  }

  // Lays out one object, appends it, then recurses, which gives the parent-before-child order of
  // out. An inactive or destroyed object returns before it is appended, so its whole subtree is
  // left out. gs is passed by value, so a group met in one branch never reaches its siblings.
  static void Visit(Transform& t, const Affine2D& parentM, const Rect& parentRect, CanvasGroupState gs,
                    std::vector<UiNode>& out) {
    GameObject& o = *t.gameObject();
    if (!o.activeSelf() || o.destroyed()) return;
    RectTransform* rt = FindRect(o);
    // Must precede the reads of rect_ below, which go into the node and serve as the children's
    // parent rectangle.
    rt->Layout(parentRect);
    Affine2D m = parentM * Affine2D::TRS(t.localPosition, t.localRotation, t.localScale);
    if (rt->group_) gs = gs.Under(*rt->group_);
    out.push_back({rt, rt->graphic_, m, rt->rect_, gs});
    const Rect r = rt->rect_;
    for (Transform* child : t.children()) Visit(*child, m, r, gs, out);
  }

  // Does for the canvas object what Visit does for the others, except that the matrix comes from
  // the canvas instead of a parent.
  static void Root(Canvas& canvas, std::vector<UiNode>& out) {
    GameObject& o = *canvas.gameObject();
    RectTransform* rt = FindRect(o);
    canvas.UpdateRootLayout();
    Affine2D m = canvas.canvasToScreen();
    CanvasGroupState gs;
    if (rt->group_) gs = gs.Under(*rt->group_);
    out.push_back({rt, rt->graphic_, m, rt->rect_, gs});
    const Rect r = rt->rect_;
    for (Transform* child : o.transform().children()) Visit(*child, m, r, gs, out);
  }
};

void LayoutCanvas(Canvas& canvas, std::vector<UiNode>& out) { UiLayoutAccess::Root(canvas, out); }

std::vector<Canvas*> RootCanvasesTopmostFirst(World& world) {
  std::vector<Canvas*> out;
  for (Canvas* c : UiRegistry::Of(world).canvases)
    if (c->isRootCanvas() && c->isShown()) out.push_back(c);
  auto above = [](Canvas* a, Canvas* b) {
    Camera* ca = a->renderCamera();
    Camera* cb = b->renderCamera();
    // A null renderCamera means an overlay canvas, and it ranks above a canvas with a camera
    // whatever their layers and orders.
    if ((ca == nullptr) != (cb == nullptr)) return ca == nullptr;  // overlays on top
    if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer > b->sortingLayer;
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
    if (ca && cb && a->planeDistance != b->planeDistance) return a->planeDistance < b->planeDistance;
    return false;
  };
  // Later-enabled canvases of equal rank lie on top.
  std::reverse(out.begin(), out.end());
  // Stability keeps the reversed enable order among equals: A, B, C enabled in turn with the same
  // rank come out as C, B, A.
  std::stable_sort(out.begin(), out.end(), above);
  return out;
}

}  // namespace engine
