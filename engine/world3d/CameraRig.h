// The camera rig's frame work (FramePhase::Late, after the tweens): steps
// every live virtual camera, lets each CameraBrain take the pose of the
// live virtual camera with the highest priority, and adds the shake of the
// impulses that camera-shake emitters sent. Shakes are made of fixed sine
// waves, so a headless run shakes the same way every time.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/World.h"

#include <vector>

namespace engine {

class CameraRig : public System {
public:
  // The world's rig, installed as a service and a Late system on first use.
  static CameraRig& Of(World& world);

  struct Impulse {
    Vec3 origin;
    float amplitude = 0;  // world units at the start
    float duration = 0;   // seconds
    double startTime = 0; // game time
  };
  void AddImpulse(Vec3 origin, float amplitude, float duration, double now);
  // The summed shake offset at a game time.
  Vec3 ShakeOffset(double now) const;
  const std::vector<Impulse>& impulses() const { return impulses_; }

  void Run(World& world, FramePhase phase) override;

private:
  std::vector<Impulse> impulses_;
};

}  // namespace engine
