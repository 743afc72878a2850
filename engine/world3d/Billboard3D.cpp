// Where a cut-out stands for a camera.
#include "engine/world3d/Billboard3D.h"

#include "engine/core/EnabledList.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Raycaster3D.h"
#include "engine/world3d/World3DPass.h"
#include "engine/world3d/World3DRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Billboard3D::WorldCorners(const CameraView& view, Vec3 out[4], bool& mirrored) const {
  mirrored = false;
  // The height check also guards the division below.
  if (!sprite || sprite->worldSize().y <= 0) return false;
  const Vec2 size = sprite->worldSize();
  // A 4 by 2 sprite at height 3 becomes 6 wide.
  float width = height * size.x / size.y;
  const Transform& t = transform();
  // The lift goes along world up, while the picture rises along the camera's up, so a tilted
  // camera leans the picture but not the lift.
  const Vec3 foot = t.position() + Vec3{0, lift, 0};
  const Vec3 right = view.rotation * Vec3::Right();
  const Vec3 up = view.rotation * Vec3::Up();
  if (followHeading) {
    // The heading in camera space: x across the screen, z into it.
    Vec3 local = view.inverse * t.forward();
    float across = std::fabs(local.x), along = std::sqrt(local.y * local.y + local.z * local.z);
    // The share of the heading that runs across the screen: 1 side on, 0 straight towards or away.
    // A heading too short to measure counts as side on.
    float turn = across + along > 1e-6f ? across / std::sqrt(across * across + along * along) : 1.0f;
    // With minTurnWidth 0.55, a turn of 0.6 leaves 0.55 + 0.45 * 0.6 = 0.82 of the width.
    width *= minTurnWidth + (1 - minTurnWidth) * turn;
    // The corners are not swapped; the caller has to flip the picture.
    mirrored = local.x < 0;
  }
  const Vec3 half = right * (width * 0.5f);
  out[0] = foot - half;
  out[1] = foot + half;
  out[2] = foot + half + up * height;
  out[3] = foot - half + up * height;
  return true;
}

void Billboard3D::OnEnable() {
  World3DPass::Of(world());
  Raycaster3D::Of(world());
  AddEnabled(World3DRegistry::Of(world()).billboards, this);
}
void Billboard3D::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).billboards, this); }

}  // namespace engine
