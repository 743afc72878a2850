/*
 * Keeps the running shake impulses and moves the cameras once a frame. Run drops finished
 * impulses, steps the virtual cameras and only then applies the brains, so that they read poses of
 * this frame. Each brain that receives shake calls back into ShakeOffset for the sum. Start times
 * and the time asked for must share one clock, the world's time.
 */
#include "engine/world3d/CameraRig.h"

#include "engine/world3d/CameraBrain.h"
#include "engine/world3d/VirtualCamera.h"
#include "engine/world3d/World3DRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {

CameraRig& CameraRig::Of(World& world) {
  if (auto* r = world.Get<CameraRig>()) return *r;
  auto& r = world.Emplace<CameraRig>();
  world.AddSystem(FramePhase::Late, &r);
  return r;
}

void CameraRig::AddImpulse(Vec3 origin, float amplitude, float duration, double now) {
  impulses_.push_back({origin, amplitude, duration, now});
}

Vec3 CameraRig::ShakeOffset(double now) const {
  Vec3 sum{};
  for (const Impulse& i : impulses_) {
    const double age = now - i.startTime;
    if (age < 0 || age >= i.duration || i.duration <= 0) continue;
    const float fade = float(1.0 - age / i.duration);
    // The fade is squared: halfway through the duration a quarter of the amplitude is left.
    const float a = i.amplitude * fade * fade;
    const float t = float(age);
    sum += Vec3{std::sin(t * 71.0f), std::sin(t * 53.0f + 1.3f), std::sin(t * 61.0f + 2.1f) * 0.5f} * a;
  }
  return sum;
}

void CameraRig::Run(World& world, FramePhase) {
  const double now = world.time().time;
  std::erase_if(impulses_, [&](const Impulse& i) { return now - i.startTime >= i.duration; });
  const float dt = float(world.time().deltaTime);
  // A copy, so the loop stays valid if stepping a camera changes the registry's list.
  const std::vector<VirtualCamera*> vcams = World3DRegistry::Of(world).virtualCameras;
  for (VirtualCamera* v : vcams) v->StepPose(dt);
  const std::vector<CameraBrain*> brains = World3DRegistry::Of(world).brains;
  for (CameraBrain* brain : brains) brain->Apply(now);
}

}  // namespace engine
