// Rectangle transforms: the layout of a UI object inside its parent's
// rectangle. The anchors (fractions of the parent's rectangle) give an
// anchor area; the rectangle is that area grown by sizeDelta, and its pivot
// sits at anchoredPosition from the anchor reference point (the point of the
// anchor area at the pivot's fractions). Units are canvas units. Rotation
// and scale come from the object's Transform; its localPosition x and y are
// written from the layout (writing localPosition moves anchoredPosition, as
// a parent resize keeps anchoredPosition).
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/base/Affine2D.h"

#include <array>

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class Camera;

// The placement of a UI element: stretched over a fit area, pinned to a corner.
class RectTransform final : public Component {
public:
  // The object's rectangle transform, added when missing. Call it outside
  // lifecycle hooks (scene builders add theirs explicitly).
  static RectTransform* Of(GameObject& object);

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 anchoredPosition() const;
  Vec2 sizeDelta() const { return sizeDelta_; }
  Vec2 pivot() const { return pivot_; }
  // Setters keep the other values (a change of anchors keeps the anchored
  // position and sizeDelta) and update the transform at once.
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetPivot(Vec2 v);
  // Edges relative to the anchor area's corners (lower-left, upper-right).
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Stretch over the anchors with the given margins (left/bottom, right/top).
  void Stretch(Vec2 anchorMin = {0, 0}, Vec2 anchorMax = {1, 1}, Vec2 offsetMin = {}, Vec2 offsetMax = {});

  // The rectangle in local canvas units, origin at the pivot.
  Rect rect() const;
  Vec2 size() const { Rect r = rect(); return {r.width, r.height}; }
  // Local canvas units to screen pixels, through the parents and the canvas.
  Affine2D localToScreen() const;
  // Screen pixels of the corners: lower-left, upper-left, upper-right, lower-right.
  std::array<Vec2, 4> GetScreenCorners() const;
  // The nearest canvas on this object or above it.
  Canvas* canvas() const;

  // Layout from the parent's rectangle (the UI passes call it top-down).
  void Layout(const Rect& parentRect);

  void OnEnable() override;

private:
  friend class Canvas;
  friend class CanvasGroup;
  friend class Graphic;
  friend struct UiLayoutAccess;
  void Sync() const;                 // lays out the chain from the canvas down
  void AdoptTransformWrite() const;  // a write to localPosition moves anchoredPosition

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 anchoredPosition_{};
  Vec2 sizeDelta_{100, 100};
  Vec2 pivot_{0.5f, 0.5f};
  // Layout state.
  Rect rect_;
  Rect parentRect_;
  Vec2 lastRef_{};
  Vec2 lastWritten_{};
  bool written_ = false;
  // Components of the same object, linked by their enable hooks.
  Graphic* graphic_ = nullptr;
  CanvasGroup* group_ = nullptr;
  Canvas* canvas_ = nullptr;
};

// Conversions between screen points and rectangles.
struct RectTransformUtility {
  // The screen point in the rectangle's local units (origin at its pivot).
  // The camera is the canvas's (null for overlay canvases); UI positions do
  // not depend on it. False when the rectangle is degenerate.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                 Vec2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* camera = nullptr);
};

}  // namespace engine
