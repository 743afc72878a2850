// Follow and look-at with damping.
#include "engine/world3d/VirtualCamera.h"

#include "engine/core/EnabledList.h"
#include "engine/world3d/World3DRegistry.h"

#include <cmath>

namespace engine {
namespace {
// Share of the remaining gap closed in dt seconds. Shares compound, so two steps of dt/2 close as
// much as one of dt: about 0.63 when dt equals damping.
float Blend(float dt, float damping) { return damping <= 0 ? 1.0f : 1.0f - std::exp(-dt / damping); }

// The target's heading: its forward flattened onto the ground.
Quat Heading(const Transform& t) {
  Vec3 f = t.forward();
  f.y = 0;
  // Facing straight up or down leaves no heading to normalize.
  if (f.SqrLength() < 1e-8f) return Quat::Identity();
  return Quat::LookRotation(f.Normalized(), Vec3::Up());
}
}  // namespace

void VirtualCamera::Follow(GameObject* target) {
  // Tested before follow_ changes; swapping one live target for another eases across.
  if (follow_.get() != target && !follow_) cut_ = true;  // the first target is taken at once
  follow_ = target;
}

void VirtualCamera::LookAt(GameObject* target) { lookAt_ = target; }

Vec3 VirtualCamera::DesiredPosition() const {
  if (GameObject* f = follow_.get()) {
    const Transform& t = f->transform();
    return t.position() + Heading(t) * followOffset;
  }
  return transform().position();
}

Quat VirtualCamera::DesiredRotation(Vec3 from) const {
  if (GameObject* l = lookAt_.get()) {
    Vec3 dir = l->transform().position() + lookAtOffset - from;
    // A target at the eye gives no direction, so the present rotation stays.
    if (dir.SqrLength() > 1e-8f) return Quat::LookRotation(dir.Normalized(), Vec3::Up());
  }
  return transform().rotation();
}

void VirtualCamera::StepPose(float dt) {
  Vec3 desired = DesiredPosition();
  Vec3 p = cut_ ? desired : Vec3::Lerp(transform().position(), desired, Blend(dt, positionDamping));
  // Aimed from the damped position, not the desired one, so the view fits where the camera stands
  // this frame.
  Quat want = DesiredRotation(p);
  Quat r = cut_ ? want : Quat::Slerp(transform().rotation(), want, Blend(dt, rotationDamping));
  transform().SetPosition(p);
  transform().SetRotation(r.Normalized());
  cut_ = false;
}

void VirtualCamera::OnEnable() {
  // Enabling again jumps to the desired pose instead of easing from the old one.
  cut_ = true;
  AddEnabled(World3DRegistry::Of(world()).virtualCameras, this);
}
void VirtualCamera::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).virtualCameras, this); }

}  // namespace engine
