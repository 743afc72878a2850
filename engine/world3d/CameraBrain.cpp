// Taking the live virtual camera's pose.
#include "engine/world3d/CameraBrain.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world3d/CameraRig.h"
#include "engine/world3d/VirtualCamera.h"
#include "engine/world3d/World3DRegistry.h"

namespace engine {

void CameraBrain::Apply(double now) {
  VirtualCamera* best = nullptr;
  // The comparison is strict, so among equal priorities the first in the list wins.
  for (VirtualCamera* v : World3DRegistry::Of(world()).virtualCameras)
    if (!best || v->priority > best->priority) best = v;
  // Set before the early return: with no virtual camera, liveCamera() becomes null and the
  // transform keeps its last pose.
  live_ = best;
  if (!best) return;
  Vec3 p = best->transform().position();
  // The offset is turned into the camera's frame, so its x and y shake across the view whichever
  // way it faces.
  if (receiveShake) p += best->transform().rotation() * CameraRig::Of(world()).ShakeOffset(now);
  transform().SetPosition(p);
  transform().SetRotation(best->transform().rotation());
}

void CameraBrain::OnEnable() {
  CameraRig::Of(world());
  AddEnabled(World3DRegistry::Of(world()).brains, this);
}
void CameraBrain::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).brains, this); }

}  // namespace engine
