// Sending a shake impulse on each collision.
#include "engine/world3d/CameraShakeEmitter.h"

#include "engine/core/World.h"
#include "engine/world3d/CameraRig.h"

namespace engine {

void CameraShakeEmitter::OnCollisionEnter(const Collision3D&) {
  ++emitted_;
  CameraRig::Of(world()).AddImpulse(transform().position(), amplitude, duration, world().time().time);
}

}  // namespace engine
