/*
 * Turns pointer events into motion of the object and into callbacks for its owner. A press clears
 * isDrag and a begun drag sets it, which lets the release tell a tap from a drag. The begin step
 * also stores the grab offset that OnDrag adds when useOffset is set, so it has to come before the
 * moves.
 */
#include "game/matching/Draggable.h"

#include "engine/base/Math.h"
#include "engine/core/World.h"
#include "engine/world2d/Camera.h"

#include <algorithm>

namespace Kavuri::Pondra {

using engine::Vec3;

void Draggable::OnPointerDown(engine::PointerEventData& event) {
  OnPointerDownCallBack.Invoke(this, &event);
  isDrag = false;
}

void Draggable::OnPointerUp(engine::PointerEventData& event) {
  OnPointerUpCallBack.Invoke(this, &event);
  // Pointer up comes before end drag, so isDrag still tells whether this
  // gesture moved the object.
  if (!isDrag) OnPointerUpWithNoDragCallBack.Invoke(this, &event);
  isDrag = false;
}

void Draggable::OnBeginDrag(engine::PointerEventData& event) {
  OnBeginDragCallBack.Invoke(this, &event);
  Vec3 p;
  if (ScreenToWorld(event.position, p)) offset = transform().position() - p;
  isDrag = true;
}

void Draggable::OnDrag(engine::PointerEventData& event) {
  if (!canDrag) return;
  Vec3 p;
  if (!ScreenToWorld(event.position, p)) return;
  Vec3 target{p.x, p.y, 0};
  if (useOffset) {
    target.x += offset.x;
    target.y += offset.y;
  }
  target.y += kLiftUnits;
  // At 30 fps t is 18 / 30 = 0.6 of the remaining way; from 1/18 s per frame upward it clamps to
  // 1, so a slow frame lands on the target instead of overshooting.
  float t = std::clamp(float(world().time().deltaTime) * kFollowPerSecond, 0.0f, 1.0f);
  Vec3 position = transform().position();
  transform().SetPosition(t >= 1 ? target : position + (target - position) * t);
}

void Draggable::OnEndDrag(engine::PointerEventData& event) { OnEndDragCallBack.Invoke(this, &event); }

void Draggable::OnTriggerEnter2D(engine::Collider2D&) { OnTriggerEnter2DCallBack.Invoke(this, nullptr); }

bool Draggable::ScreenToWorld(engine::Vec2 screen, Vec3& world) const {
  engine::Camera* camera = engine::Camera::Main(this->world());
  // world stays untouched here, so callers test the result before using the point.
  if (!camera) return false;
  world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  return true;
}

}  // namespace Kavuri::Pondra
