// RectTransform layout: anchors, pivot and anchored position to the local
// rectangle and the Transform's localPosition.
#include "engine/ui/RectTransform.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {
// Layout is worked out on demand: rect() and localToScreen() first run Sync, which climbs to the
// root canvas or the topmost rectangle and lays out downwards from there. Other code may write
// localPosition too, so Layout first takes such a write into anchoredPosition_. Setters therefore
// sync both before and after they change a field. Hit tests invert the same local-to-screen map
// that places the corners.
RectTransform* ParentRectTransform(const Transform& t) {
  return t.parent() ? t.parent()->gameObject()->GetComponent<RectTransform>() : nullptr;
}
}  // namespace

RectTransform* RectTransform::Of(GameObject& object) {
  if (auto* rt = object.GetComponent<RectTransform>()) return rt;
  return object.AddComponent<RectTransform>();
}

void RectTransform::OnEnable() {
  GameObject* o = gameObject();
  // Links the siblings that are already enabled; a disabled one is passed over and its pointer
  // stays as it was.
  if (auto* g = o->GetComponent<Graphic>(); g && g->isActiveAndEnabled()) graphic_ = g;
  if (auto* cg = o->GetComponent<CanvasGroup>(); cg && cg->isActiveAndEnabled()) group_ = cg;
  if (auto* c = o->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) canvas_ = c;
}

void RectTransform::AdoptTransformWrite() const {
  auto* self = const_cast<RectTransform*>(this);
  const Vec3& lp = transform().localPosition;
  // lastRef_ is the reference point of the last layout, so with lastRef_.x at 20 a localPosition.x
  // written as 50 makes anchoredPosition_.x 30. Before the first layout there is nothing to
  // compare with, hence written_.
  if (written_ && (lp.x != lastWritten_.x || lp.y != lastWritten_.y))
    self->anchoredPosition_ = Vec2{lp.x, lp.y} - lastRef_;
}

void RectTransform::Layout(const Rect& parentRect) {
  AdoptTransformWrite();
  parentRect_ = parentRect;
  Vec2 amin{parentRect.x + anchorMin_.x * parentRect.width, parentRect.y + anchorMin_.y * parentRect.height};
  Vec2 amax{parentRect.x + anchorMax_.x * parentRect.width, parentRect.y + anchorMax_.y * parentRect.height};
  // With a parent from x -100 and 200 wide, anchors 0 to 1, sizeDelta -20 and pivot 0.5, the width
  // is 180, rect_.x is -90 and the reference point is 0.
  Vec2 size = amax - amin + sizeDelta_;
  rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  Vec2 ref{amin.x + (amax.x - amin.x) * pivot_.x, amin.y + (amax.y - amin.y) * pivot_.y};
  Vec3& lp = transform().localPosition;
  lp.x = ref.x + anchoredPosition_.x;
  lp.y = ref.y + anchoredPosition_.y;
  lastRef_ = ref;
  lastWritten_ = {lp.x, lp.y};
  written_ = true;
}

void RectTransform::Sync() const {
  auto* self = const_cast<RectTransform*>(this);
  Canvas* own = gameObject()->GetComponent<Canvas>();
  // A root canvas lays itself out and ends the climb; other objects need their parent's rect_
  // brought up to date first.
  if (own && own->isRootCanvas()) {
    own->UpdateRootLayout();
    return;
  }
  RectTransform* parent = ParentRectTransform(transform());
  Rect pr;
  if (parent) {
    parent->Sync();
    pr = parent->rect_;
  }
  self->Layout(pr);
}

Vec2 RectTransform::anchoredPosition() const {
  AdoptTransformWrite();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) {
  // The first Sync takes in a pending localPosition write against the old anchors. Without it the
  // second Sync would do so after the change, and in SetAnchoredPosition that would overwrite the
  // new value.
  Sync();
  anchorMin_ = v;
  Sync();
}

void RectTransform::SetAnchorMax(Vec2 v) {
  Sync();
  anchorMax_ = v;
  Sync();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  Sync();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  Sync();
  anchoredPosition_ = v;
  Sync();
}

void RectTransform::SetSizeDelta(Vec2 v) {
  Sync();
  sizeDelta_ = v;
  Sync();
}

void RectTransform::SetPivot(Vec2 v) {
  Sync();
  pivot_ = v;
  Sync();
}

// offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = anchoredPosition + sizeDelta * (1 - pivot).
Vec2 RectTransform::offsetMin() const {
  Vec2 ap = anchoredPosition();
  return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}

Vec2 RectTransform::offsetMax() const {
  Vec2 ap = anchoredPosition();
  return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMin(Vec2 v) {
  Sync();
  // Moves one edge and leaves offsetMax alone. With pivot 0.5, sizeDelta 100 and position 0,
  // raising offsetMin from -50 to -30 gives sizeDelta 80 and position 10, so offsetMax is still 10
  // + 40 = 50.
  Vec2 d = v - offsetMin();
  sizeDelta_ -= d;
  anchoredPosition_ += Vec2{d.x * (1 - pivot_.x), d.y * (1 - pivot_.y)};
  Sync();
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Sync();
  // The mirror case: weighting by the pivot itself keeps offsetMin fixed.
  Vec2 d = v - offsetMax();
  sizeDelta_ += d;
  anchoredPosition_ += Vec2{d.x * pivot_.x, d.y * pivot_.y};
  Sync();
}

void RectTransform::Stretch(Vec2 min, Vec2 max, Vec2 offMin, Vec2 offMax) {
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  // Margins of 10 and -10 give sizeDelta -20 and, at pivot 0.5, position 0.
  sizeDelta_ = offMax - offMin;
  anchoredPosition_ = {offMin.x + sizeDelta_.x * pivot_.x, offMin.y + sizeDelta_.y * pivot_.y};
  Sync();
}

Rect RectTransform::rect() const {
  Sync();
  return rect_;
}

Canvas* RectTransform::canvas() const {
  // A nested canvas answers with its root canvas, not itself; null when no canvas is found.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c->rootCanvas();
  return nullptr;
}

Affine2D RectTransform::localToScreen() const {
  Sync();
  // Compose from the root canvas down to this object.
  std::vector<const Transform*> chain;
  Canvas* root = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) {
      root = c;
      break;
    }
    // The root canvas's own transform stays out of the chain, since canvasToScreen() takes its
    // place.
    chain.push_back(t);
  }
  if (!root) {  // not under a canvas: the plain world transform
    Affine2D m;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      m = m * Affine2D::TRS((*it)->localPosition, (*it)->localRotation, (*it)->localScale);
    return m;
  }
  Affine2D m = root->canvasToScreen();
  // The chain was gathered child first, so it is walked backwards to multiply from the outermost
  // parent inwards.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    m = m * Affine2D::TRS((*it)->localPosition, (*it)->localRotation, (*it)->localScale);
  return m;
}

std::array<Vec2, 4> RectTransform::GetScreenCorners() const {
  Rect r = rect();
  Affine2D m = localToScreen();
  return {m.Apply({r.x, r.y}), m.Apply({r.x, r.yMax()}), m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.y})};
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const Camera*, Vec2& localPoint) {
  Affine2D inv;
  // localPoint is left untouched when the map has no inverse.
  if (!rect.localToScreen().Invert(inv)) return false;
  localPoint = inv.Apply(screenPoint);
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                                        const Camera* camera) {
  Vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  return rect.rect().Contains(local);
}

}  // namespace engine
