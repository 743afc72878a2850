// Rides a Spline: places and orients its object at a distance along the
// track. Distances are world units (absolute) or fractions of the track
// (relative); past the end a closed track wraps, an open one wraps or
// clamps as `clamp` says. The object faces along the track (its +z
// on the tangent), its up kept near the world's up.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Spline;

class SplineFollower : public Component {
public:
  enum class PositionMode { Absolute, Relative };
  enum class ClampMode { Loop, Clamp };

  PositionMode positionMode = PositionMode::Absolute;
  ClampMode clamp = ClampMode::Loop;
  bool orientToPath = true;
  // Added to the track point in the object's own frame (e.g. a small lift).
  Vec3 offset;

  Spline* spline() const { return spline_.get(); }
  void SetSpline(Spline* spline);

  // Distance along the track in the follower's unit. Setting it places the
  // object at once when a track is set; without a track it is only kept.
  float position() const { return position_; }
  void SetPosition(float position);
  float absolutePosition() const;
  void SetAbsolutePosition(float worldUnits);

  // Places the object again (after the track itself moved).
  void Refresh();

private:
  Ref<Spline> spline_;
  float position_ = 0;
};

}  // namespace engine
