// Placing an object along its track.
#include "engine/world3d/SplineFollower.h"

#include "engine/world3d/Spline.h"

#include <cmath>

namespace engine {

void SplineFollower::SetSpline(Spline* spline) {
  spline_ = spline;
  Refresh();
}

float SplineFollower::absolutePosition() const {
  Spline* s = spline_.get();
  if (positionMode == PositionMode::Absolute || !s) return position_;
  return position_ * s->length();
}

void SplineFollower::SetAbsolutePosition(float worldUnits) {
  Spline* s = spline_.get();
  // Only a relative follower on a track with some length converts: 5 units on a track 20 long
  // become 0.25.
  if (positionMode == PositionMode::Absolute || !s || s->length() <= 0) SetPosition(worldUnits);
  else SetPosition(worldUnits / s->length());
}

void SplineFollower::SetPosition(float position) {
  Spline* s = spline_.get();
  // With no length to wrap into, the position is kept as given and nothing is placed.
  if (!s || s->length() <= 0) {
    position_ = position;
    return;
  }
  const float end = positionMode == PositionMode::Absolute ? s->length() : 1.0f;
  switch (s->closed ? ClampMode::Loop : clamp) {
    case ClampMode::Loop: {
      // fmod keeps the sign of its input, so a negative remainder is moved up by one lap: -3 on a
      // track 10 long becomes 7.
      float p = std::fmod(position, end);
      position_ = p < 0 ? p + end : p;
      break;
    }
    case ClampMode::Clamp: position_ = std::fmax(0.0f, std::fmin(position, end)); break;
  }
  Refresh();
}

void SplineFollower::Refresh() {
  Spline* s = spline_.get();
  if (!s || s->length() <= 0 || !gameObject()) return;
  const float d = absolutePosition();
  Vec3 p = s->PointAt(d);
  if (orientToPath) {
    Vec3 forward = s->TangentAt(d);
    Quat rotation = Quat::LookRotation(forward, Vec3::Up());
    transform().SetRotation(rotation);
    p += rotation * offset;
  } else {
    // The object keeps its own rotation here, and the offset turns with it.
    p += transform().rotation() * offset;
  }
  transform().SetPosition(p);
}

}  // namespace engine
