// Pointer hits on the UI: the topmost graphic that catches rays on a root
// canvas whose GraphicRaycaster is on. A hidden canvas lets a press through;
// a shown one blocks what lies below. Installed in the world's input system
// by the first canvas that is enabled.
#pragma once
#include "engine/input/InputSystem.h"

namespace engine {

class World;

class UiRaycaster : public PointerRaycaster {
public:
  // The world's UI raycaster, made and registered on first use.
  static UiRaycaster& Of(World& world);
  explicit UiRaycaster(World& world) : world_(world) {}

  PointerHit Raycast(Vec2 screen) override;

private:
  World& world_;
};

}  // namespace engine
