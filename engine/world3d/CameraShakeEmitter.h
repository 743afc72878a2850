// A camera-shake source on a vehicle: while it is enabled, each collision
// of its object sends one impulse to the camera rig.
#pragma once
#include "engine/core/Object.h"
#include "engine/world3d/Collider3D.h"

namespace engine {

class CameraShakeEmitter : public Component, public ICollisionHandler3D {
public:
  float amplitude = 0.18f;  // world units
  float duration = 0.45f;   // seconds
  int emitted() const { return emitted_; }

  void OnCollisionEnter(const Collision3D& collision) override;

private:
  int emitted_ = 0;
};

}  // namespace engine
