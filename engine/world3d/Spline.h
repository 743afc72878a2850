// A track: a smooth curve through its control points (Catmull-Rom, closed
// or open), in the local space of its object, measured by arc length in
// world units so that followers can be placed at a distance along it.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

#include <vector>

namespace engine {

class Spline : public Component {
public:
  // Control points in the object's local space; call Rebuild after changing them.
  std::vector<Vec3> points;
  bool closed = true;
  // Samples per span for the arc-length table.
  int samplesPerSpan = 24;

  void Awake() override { Rebuild(); }
  void Rebuild();

  // Arc length in world units (the object's scale applied when built).
  float length() const { return length_; }
  // The distance wrapped into [0, length) on a closed track, clamped on an open one.
  float Wrap(float distance) const;
  // World point and unit tangent at a distance along the curve.
  Vec3 PointAt(float distance) const;
  Vec3 TangentAt(float distance) const;
  // The distance of the curve's point nearest to a world point (by the table).
  float NearestDistance(Vec3 world) const;

  // The curve parameter (span index plus fraction) at a distance, and the point there, local space.
  float ParameterAt(float distance) const;
  Vec3 LocalPoint(float parameter) const;
  Vec3 LocalDerivative(float parameter) const;
  int spanCount() const;

private:
  Vec3 Control(int i) const;
  std::vector<float> cumulative_;  // distance at sample k
  std::vector<float> params_;      // parameter at sample k
  float length_ = 0;
};

}  // namespace engine
