// Pointer hits on the 3D world: through the event camera (the main camera
// unless one is set), the nearest of the enabled 3D colliders that the ray
// enters and the billboards whose picture is under the pointer. Asked after
// the UI and the 2D world; installed in the world's input system by the
// first 3D collider or billboard that is enabled.
#pragma once
#include "engine/core/Object.h"
#include "engine/input/InputSystem.h"
#include "engine/world2d/Camera.h"

namespace engine {

class World;

class Raycaster3D : public PointerRaycaster {
public:
  static Raycaster3D& Of(World& world);
  explicit Raycaster3D(World& world) : world_(world) {}

  PointerHit Raycast(Vec2 screen) override;

  Ref<Camera> eventCamera;

private:
  World& world_;
};

}  // namespace engine
