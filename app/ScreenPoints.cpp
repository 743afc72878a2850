#include "app/ScreenPoints.h"

#include "engine/input/InputSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/Camera.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world3d/ExtrudedPicture3D.h"
#include "game/driving/DrivingController.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"

namespace pondra_app {

using engine::Vec2;

bool ScreenPointOf(engine::World& world, engine::GameObject& object, Vec2& point) {
  if (auto* rect = object.GetComponent<engine::RectTransform>()) {
    auto corners = rect->GetScreenCorners();
    point = (corners[0] + corners[2]) * 0.5f;
    return true;
  }
  if (auto* cam = engine::Camera::Main(world)) {
    engine::Vec3 s = cam->WorldToScreenPoint(object.transform().position());
    point = {s.x, s.y};
    return s.z > 0;
  }
  return false;
}

bool Reaches(engine::World& world, Vec2 screen, const engine::GameObject& object) {
  engine::PointerHit hit = engine::InputSystem::Of(world).Raycast(screen);
  for (auto* t = hit.object ? &hit.object->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == &object) return true;
  return false;
}

Vec2 ToScreen(engine::Camera& camera, Vec2 world) {
  engine::Vec3 s = camera.WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

bool FigurePressPoint(engine::World& world, engine::Camera& camera, Kavuri::Pondra::MatchingItem& item, Vec2& point) {
  auto* collider = item.GetComponent<engine::Collider2D>();
  if (!collider) return false;
  engine::WorldShape2D shape = collider->worldShape();
  for (Vec2 f : {Vec2{0, 0}, Vec2{-0.5f, 0}, Vec2{0.5f, 0}, Vec2{0, 0.5f}, Vec2{0, -0.5f}, Vec2{-0.5f, 0.5f},
                 Vec2{0.5f, -0.5f}}) {
    point = ToScreen(camera, shape.center + shape.axisX * f.x + shape.axisY * f.y);
    if (Reaches(world, point, *item.gameObject())) return true;
  }
  return false;
}

Vec2 DropPoint(engine::Camera& camera, const Kavuri::Pondra::ShapeSnapTarget& target) {
  return ToScreen(camera, target.transform().position().xy() - Vec2{0, Kavuri::Pondra::Draggable::kLiftUnits});
}

bool CarPoint(engine::World& world, Kavuri::Pondra::DrivingController& driving, int car, Vec2& point) {
  if (car < 0 || size_t(car) >= driving.cars().size()) return false;
  engine::GameObject* object = driving.cars()[size_t(car)].get();
  engine::Camera* camera = engine::Camera::Main(world);
  auto* body = object ? object->GetComponent<engine::ExtrudedPicture3D>() : nullptr;
  if (!camera || !body) return false;
  // The middle of the body as it stands on the screen now.
  const engine::Vec3 s = camera->View().WorldToScreen(body->transform().TransformPoint(body->localCenter()));
  point = {s.x, s.y};
  const auto& d = world.device();
  if (s.z <= 0 || point.x < 0 || point.y < 0 || point.x > float(d.width) || point.y > float(d.height)) return false;
  return Reaches(world, point, *object);
}

}  // namespace pondra_app
