/*
 * Tests drops and gives the snap point from the transform's current x-y position, so moving the
 * object moves both.
 */
#include "game/matching/ShapeSnapTarget.h"

namespace Kavuri::Pondra {

bool ShapeSnapTarget::NeedSnap(engine::Vec2 worldPoint) const {
  engine::Vec2 d = worldPoint - transform().position().xy();
  return d.Length() <= snapDistance_;
}

engine::Vec2 ShapeSnapTarget::GetSnapPoint(engine::Vec2) const { return transform().position().xy(); }

}  // namespace Kavuri::Pondra
