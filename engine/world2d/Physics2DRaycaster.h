// Pointer hits on the 2D world: the enabled 2D collider under the pointer
// through the event camera (the main camera unless one is set), the highest
// sorting layer and order winning, then the nearest. Installed in the
// world's input system by the first 2D collider that is enabled.
#pragma once
#include "engine/core/Object.h"
#include "engine/input/InputSystem.h"
#include "engine/world2d/Camera.h"

namespace engine {

class World;

class Physics2DRaycaster : public PointerRaycaster {
public:
  // The world's 2D raycaster, made and registered on first use.
  static Physics2DRaycaster& Of(World& world);
  explicit Physics2DRaycaster(World& world) : world_(world) {}

  PointerHit Raycast(Vec2 screen) override;

  // The camera the pointer looks through; empty: Camera::Main.
  Ref<Camera> eventCamera;

private:
  World& world_;
};

}  // namespace engine
