// The snap target of a silhouette: says whether a dropped figure is close
// enough to snap and where it snaps to.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

#include <string>

namespace Kavuri::Pondra {

// Where a vehicle belongs on the board, and how near a drop must land.
class ShapeSnapTarget : public engine::Component {
public:
  static constexpr float kDefaultSnapDistance = 0.6f;  // world units

  // The vehicle's car id; the piece writes its own on creation.
  std::string type;

  // Whether worldPoint (x, y) lies within the snap distance of the target;
  // a drop exactly at the distance snaps.
  bool NeedSnap(engine::Vec2 worldPoint) const;
  // The target's own position; the argument does not change it.
  engine::Vec2 GetSnapPoint(engine::Vec2 worldPoint) const;

  float snapDistance() const { return snapDistance_; }
  // A per-object setting of the scene.
  void SetSnapDistance(float worldUnits) { snapDistance_ = worldUnits; }

private:
  float snapDistance_ = kDefaultSnapDistance;
};

}  // namespace Kavuri::Pondra
