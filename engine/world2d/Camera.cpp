// Camera projection and the screen/world conversions.
#include "engine/world2d/Camera.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world2d/World2DRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 CameraView::WorldToScreen(Vec3 world) const { return LocalToScreen(WorldToLocal(world)); }

Vec3 CameraView::LocalToScreen(Vec3 local) const {
  float nx, ny;
  // nx and ny run from -1 to 1 across the view. With halfHeight 5 and aspect 2, a local x of 10
  // gives nx = 1, the right edge.
  if (orthographic) {
    nx = local.x / (halfHeight * aspect);
    ny = local.y / halfHeight;
  } else {
    // Keeps the division finite at the camera's own plane. A point behind the camera has a
    // negative z and comes out mirrored, so callers need the returned z to tell.
    float z = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
    nx = local.x / (z * halfHeight * aspect);
    ny = local.y / (z * halfHeight);
  }
  return {pixelRect.x + (nx + 1) * 0.5f * pixelRect.width, pixelRect.y + (ny + 1) * 0.5f * pixelRect.height, local.z};
}

// Reverses WorldToScreen, with screen.z as the distance ahead. In perspective the offset grows
// with that distance, so a z of 0 gives the camera's position. An empty pixel rectangle is treated
// as its centre.
Vec3 CameraView::ScreenToWorld(Vec3 screen) const {
  float nx = pixelRect.width > 0 ? (screen.x - pixelRect.x) / pixelRect.width * 2 - 1 : 0;
  float ny = pixelRect.height > 0 ? (screen.y - pixelRect.y) / pixelRect.height * 2 - 1 : 0;
  Vec3 local;
  if (orthographic) local = {nx * halfHeight * aspect, ny * halfHeight, screen.z};
  else local = {nx * halfHeight * aspect * screen.z, ny * halfHeight * screen.z, screen.z};
  return position + rotation * local;
}

Camera* Camera::Main(World& world) {
  for (Camera* c : World2DRegistry::Of(world).cameras)
    if (c->isMain) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras(World& world) {
  // A copy, so that sorting by depth leaves the registry in enable order.
  std::vector<Camera*> out = World2DRegistry::Of(world).cameras;
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Rect Camera::pixelRect() const {
  const DeviceProfile& d = world().device();
  float w = float(d.width), h = float(d.height);
  // Clamps the edges, not the width: x -0.25 with width 0.5 on an 800-pixel screen gives 0 to 200.
  float x0 = Clamp01(rect.x) * w, y0 = Clamp01(rect.y) * h;
  float x1 = Clamp01(rect.x + rect.width) * w, y1 = Clamp01(rect.y + rect.height) * h;
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

CameraView Camera::View() const {
  CameraView v;
  v.position = transform().position();
  v.rotation = transform().rotation();
  v.inverse = v.rotation.Inverse();
  v.pixelRect = pixelRect();
  v.orthographic = orthographic;
  // The perspective value is the half height at distance 1, about 0.577 for 60 degrees, which is
  // why the conversions multiply it by z.
  v.halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * kDeg2Rad);
  v.aspect = v.pixelRect.height > 0 ? v.pixelRect.width / v.pixelRect.height : 1.0f;
  v.nearClip = nearClipPlane;
  return v;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  CameraView v = View();
  Vec3 origin = v.ScreenToWorld({screen.x, screen.y, nearClipPlane});
  // Orthographic rays are all parallel. A perspective ray runs from the camera's position through
  // the near-plane point, so nearClipPlane must be above 0 to give it a direction.
  Vec3 dir = orthographic ? v.rotation * Vec3::Forward() : (origin - v.position).Normalized();
  return {origin, dir};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  CameraView v = View();
  Vec3 s = v.WorldToScreen(world);
  Rect r = v.pixelRect;
  // Fractions are relative to the camera's own pixel rectangle, not the whole screen.
  return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  CameraView v = View();
  Rect r = v.pixelRect;
  return v.ScreenToWorld({r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z});
}

void Camera::OnEnable() { AddEnabled(World2DRegistry::Of(world()).cameras, this); }
void Camera::OnDisable() { RemoveEnabled(World2DRegistry::Of(world()).cameras, this); }

}  // namespace engine
