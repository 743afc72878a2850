// A virtual camera of the camera rig: a pose that follows one target from
// an offset behind and above it and looks at another, easing towards where
// it should be with exponential damping. A CameraBrain on a real camera
// takes the pose of the live virtual camera with the highest priority.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace engine {

class VirtualCamera : public Component {
public:
  int priority = 10;
  // In the follow target's frame turned by its heading only (x right, y up, z ahead).
  Vec3 followOffset{0, 2, -4};
  // Added to the look-at target's position, world units.
  Vec3 lookAtOffset{0, 0.5f, 0};
  // Seconds for the pose to close about 63 % of the way (0: no damping).
  float positionDamping = 0.35f;
  float rotationDamping = 0.15f;

  GameObject* follow() const { return follow_.get(); }
  GameObject* lookAt() const { return lookAt_.get(); }
  void Follow(GameObject* target);
  void LookAt(GameObject* target);

  // Where the pose would go with no damping.
  Vec3 DesiredPosition() const;
  Quat DesiredRotation(Vec3 from) const;
  // Moves the pose by one frame of dt seconds (the rig calls it).
  void StepPose(float dt);
  // Jumps to the desired pose at the next step.
  void Cut() { cut_ = true; }

  void OnEnable() override;
  void OnDisable() override;

private:
  Ref<GameObject> follow_, lookAt_;
  bool cut_ = true;
};

}  // namespace engine
