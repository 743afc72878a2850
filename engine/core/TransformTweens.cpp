// Tween shortcuts for transforms, built on TweenManager::To with getters and
// setters that hold the transform by pointer (small enough to stay inline).
#include "engine/core/TransformTweens.h"

#include <cmath>

namespace engine {
namespace {

// The getters and setters below keep a raw Transform pointer, which is valid only while its object
// lives. Passing each tween through here binds it to the object's life token, so a new shortcut
// must do the same.
Tween Linked(Tween t, Transform& transform) {
  return t.SetLink(transform.gameObject()->lifeToken()).SetTarget(&transform);
}

// The angle equal to `current` (mod 360) that lies within 180 degrees of `to`,
// so a tween from it to `to` turns the short way.
float NearestEquivalent(float current, float to) {
  // For current 350 and to 10, the raw difference is 340 degrees, the long way round.
  float d = current - to;
  // Takes off whole turns: 340 / 360 rounds to 1, which leaves -20. The result is then -10, the
  // same angle as 350, and the tween climbs 20 degrees through zero. An exact half turn rounds
  // away from zero, so 180 towards 0 starts at -180.
  d -= 360.0f * std::round(d / 360.0f);
  return to + d;
}

// Each axis is wrapped by itself. That shortens every single angle, not necessarily the combined
// rotation.
Vec3 NearestEquivalent(Vec3 current, Vec3 to) {
  return {NearestEquivalent(current.x, to.x), NearestEquivalent(current.y, to.y),
          NearestEquivalent(current.z, to.z)};
}

// One axis of a Vec3: 0 x, 1 y, 2 z.
float& Axis(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Tween MoveAxis(TweenManager& tweens, Transform& transform, int axis, float to, float seconds) {
  Transform* t = &transform;
  // The lambda's return type is deduced as a plain float, so the reference that Axis gives into
  // the local p is copied out before p goes away.
  return Linked(tweens.To([t, axis] { Vec3 p = t->position(); return Axis(p, axis); },
                          [t, axis](float v) {
                            // The position is read again on each call and just one axis is
                            // replaced. Tweens on X and Y of the same transform can therefore run
                            // together without undoing each other.
                            Vec3 p = t->position();
                            Axis(p, axis) = v;
                            t->SetPosition(p);
                          },
                          to, seconds),
                transform);
}

// Unlike the world version, this writes straight into the localPosition field, so the other two
// components are not touched at all.
Tween LocalMoveAxis(TweenManager& tweens, Transform& transform, int axis, float to, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t, axis] { return Axis(t->localPosition, axis); },
                          [t, axis](float v) { Axis(t->localPosition, axis) = v; }, to, seconds),
                transform);
}

// Works on the localScale field in place, so separate axes can be scaled by separate tweens at the
// same time.
Tween ScaleAxis(TweenManager& tweens, Transform& transform, int axis, float to, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t, axis] { return Axis(t->localScale, axis); },
                          [t, axis](float v) { Axis(t->localScale, axis) = v; }, to, seconds),
                transform);
}

}  // namespace

// The setter replaces all three components, so a one-axis move running on the same transform
// competes with it, and whichever writes last wins.
Tween TweenMove(TweenManager& tweens, Transform& transform, Vec3 to, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, to, seconds),
                transform);
}
Tween TweenMoveX(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return MoveAxis(tweens, transform, 0, to, seconds);
}
Tween TweenMoveY(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return MoveAxis(tweens, transform, 1, to, seconds);
}
Tween TweenMoveZ(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return MoveAxis(tweens, transform, 2, to, seconds);
}

Tween TweenLocalMove(TweenManager& tweens, Transform& transform, Vec3 to, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t] { return t->localPosition; }, [t](Vec3 v) { t->localPosition = v; }, to,
                          seconds),
                transform);
}
Tween TweenLocalMoveX(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return LocalMoveAxis(tweens, transform, 0, to, seconds);
}
Tween TweenLocalMoveY(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return LocalMoveAxis(tweens, transform, 1, to, seconds);
}
Tween TweenLocalMoveZ(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return LocalMoveAxis(tweens, transform, 2, to, seconds);
}

// Each axis still starts from its own current scale: from (1, 2, 1) to 3, x and z grow by 2 while
// y grows by 1.
Tween TweenScale(TweenManager& tweens, Transform& transform, float uniform, float seconds) {
  return TweenScale(tweens, transform, Vec3{uniform, uniform, uniform}, seconds);
}
Tween TweenScale(TweenManager& tweens, Transform& transform, Vec3 to, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t] { return t->localScale; }, [t](Vec3 v) { t->localScale = v; }, to, seconds),
                transform);
}
Tween TweenScaleX(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return ScaleAxis(tweens, transform, 0, to, seconds);
}
Tween TweenScaleY(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return ScaleAxis(tweens, transform, 1, to, seconds);
}
Tween TweenScaleZ(TweenManager& tweens, Transform& transform, float to, float seconds) {
  return ScaleAxis(tweens, transform, 2, to, seconds);
}

// The wrapping sits in the getter, so it applies to the angles found when the tween reads its
// start. The end value stays exactly eulerDegrees; only the start is moved by whole turns.
Tween TweenRotate(TweenManager& tweens, Transform& transform, Vec3 eulerDegrees, float seconds) {
  Transform* t = &transform;
  return Linked(tweens.To([t, eulerDegrees] { return NearestEquivalent(t->eulerAngles(), eulerDegrees); },
                          [t](Vec3 v) { t->SetEulerAngles(v); }, eulerDegrees, seconds),
                transform);
}

// Same wrapping as TweenRotate, but on the angles relative to the parent, so a parent that turns
// meanwhile does not disturb it.
Tween TweenLocalRotate(TweenManager& tweens, Transform& transform, Vec3 eulerDegrees, float seconds) {
  Transform* t = &transform;
  return Linked(
      tweens.To([t, eulerDegrees] { return NearestEquivalent(t->localEulerAngles(), eulerDegrees); },
                [t](Vec3 v) { t->SetLocalEulerAngles(v); }, eulerDegrees, seconds),
      transform);
}

}  // namespace engine
