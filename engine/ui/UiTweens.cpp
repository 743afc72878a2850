// UI tween shortcuts over TweenManager::To, linked to their component.
#include "engine/ui/UiTweens.h"

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/SpriteRenderer.h"

namespace engine {
namespace {
// Shared by the shortcuts below: it starts the tween on the component's own world and sets the
// component as its target.
template <class C, class Getter, class Setter, class T>
Tween Make(C& c, Getter getter, Setter setter, T end, float duration) {
  // The getter and setter hold a plain reference to c, so the link to its life token is what keeps
  // the tween from outliving it.
  return c.world().tweens().To(getter, setter, end, duration).SetLink(c.lifeToken()).SetTarget(&c);
}
}  // namespace

Tween FadeTo(CanvasGroup& g, float alpha, float duration) {
  return Make(g, [&g] { return g.alpha; }, [&g](float a) { g.alpha = a; }, alpha, duration);
}

// Writes both axes at each step, so it competes with a single-axis tween on the same rectangle.
Tween AnchorPosTo(RectTransform& r, Vec2 position, float duration) {
  return Make(r, [&r] { return r.anchoredPosition(); }, [&r](Vec2 p) { r.SetAnchoredPosition(p); }, position, duration);
}

// The setter reads y afresh at each step, so x and y can be tweened together: x to 100 and y to 50
// end at (100, 50).
Tween AnchorPosXTo(RectTransform& r, float x, float duration) {
  return Make(
      r, [&r] { return r.anchoredPosition().x; }, [&r](float v) { r.SetAnchoredPosition({v, r.anchoredPosition().y}); },
      x, duration);
}

Tween AnchorPosYTo(RectTransform& r, float y, float duration) {
  return Make(
      r, [&r] { return r.anchoredPosition().y; }, [&r](float v) { r.SetAnchoredPosition({r.anchoredPosition().x, v}); },
      y, duration);
}

// Writes the whole colour, alpha included, so a FadeTo running on the same graphic would be
// overwritten or overwrite it.
Tween ColorTo(Graphic& g, Color color, float duration) {
  return Make(g, [&g] { return g.color; }, [&g](Color c) { g.color = c; }, color, duration);
}

Tween FadeTo(Graphic& g, float alpha, float duration) {
  return Make(g, [&g] { return g.color.a; }, [&g](float a) { g.color.a = a; }, alpha, duration);
}

Tween ColorTo(SpriteRenderer& s, Color color, float duration) {
  return Make(s, [&s] { return s.color; }, [&s](Color c) { s.color = c; }, color, duration);
}

// Changes only the alpha and leaves red, green and blue to other code.
Tween FadeTo(SpriteRenderer& s, float alpha, float duration) {
  return Make(s, [&s] { return s.color.a; }, [&s](float a) { s.color.a = a; }, alpha, duration);
}

}  // namespace engine
