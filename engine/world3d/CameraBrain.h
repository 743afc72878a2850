// Sits on a real camera's object and moves it to the pose of the live
// virtual camera with the highest priority (the rig does it each frame),
// shaken by the rig's impulses.
#pragma once
#include "engine/core/Object.h"

namespace engine {

class VirtualCamera;

class CameraBrain : public Component {
public:
  bool receiveShake = true;
  // The virtual camera whose pose was taken in the last frame.
  VirtualCamera* liveCamera() const { return live_.get(); }

  // Takes the pose now (the rig calls it).
  void Apply(double now);

  void OnEnable() override;
  void OnDisable() override;

private:
  Ref<VirtualCamera> live_;
};

}  // namespace engine
