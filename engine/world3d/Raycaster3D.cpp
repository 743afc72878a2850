/*
 * Finds what lies under a screen point in the 3D world. The point becomes a ray for the colliders,
 * while billboards are projected to the screen and tested there. Both kinds of candidate pass
 * through one function that keeps the nearest, so they compete by distance from the ray's origin.
 * Without a camera the result is an empty hit.
 */
#include "engine/world3d/Raycaster3D.h"

#include "engine/core/World.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/Collider3D.h"
#include "engine/world3d/Physics3D.h"
#include "engine/world3d/World3DRegistry.h"

namespace engine {
namespace {
// Whether the screen point lies inside the convex quad (either winding).
bool InsideQuad(const Vec2* q, Vec2 p) {
  // The point is inside when it lies on the same side of all four edges. For the unit square, (2,
  // 0.5) gives +0.5 on the bottom edge but -1 on the right one, so it is outside. A zero, on an
  // edge's line, decides nothing.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    Vec2 a = q[i], b = q[(i + 1) % 4];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}
}  // namespace

Raycaster3D& Raycaster3D::Of(World& world) {
  if (auto* r = world.Get<Raycaster3D>()) return *r;
  auto& r = world.Emplace<Raycaster3D>(world);
  InputSystem::Of(world).AddRaycaster(kRaycastOrderWorld3D, &r);
  return r;
}

PointerHit Raycaster3D::Raycast(Vec2 screen) {
  Camera* cam = eventCamera ? eventCamera.get() : Camera::Main(world_);
  if (!cam) return {};
  const Ray ray = cam->ScreenPointToRay(screen);
  PointerHit best;
  auto take = [&](GameObject* object, float distance, Vec3 point) {
    // On equal distances the earlier candidate stays, so a collider beats a billboard.
    if (best.object && distance >= best.distance) return;
    best.source = PointerHit::Source::World3D;
    best.object = object;
    best.camera = cam;
    best.cameraLife = Ref<Component>(cam);
    best.point = point;
    best.distance = distance;
  };
  RaycastHit3D hit;
  if (Physics3D::Of(world_).Raycast(world_, ray.origin, ray.direction, hit, cam->farClipPlane))
    take(hit.collider->gameObject(), hit.distance, hit.point);

  const CameraView view = cam->View();
  for (Billboard3D* b : World3DRegistry::Of(world_).billboards) {
    if (!b->raycastTarget) continue;
    Vec3 corners[4];
    bool mirrored = false;
    if (!b->WorldCorners(view, corners, mirrored)) continue;
    Vec2 q[4];
    bool behind = false;
    for (int i = 0; i < 4; ++i) {
      Vec3 s = view.WorldToScreen(corners[i]);
      // One corner nearer than the near plane rules out the whole billboard, as its projected
      // outline could not be relied on.
      behind = behind || s.z < view.nearClip;
      q[i] = {s.x, s.y};
    }
    if (behind || !InsideQuad(q, screen)) continue;
    const Vec3 foot = b->transform().position();
    take(b->gameObject(), (foot - ray.origin).Length(), foot);
  }
  return best;
}

}  // namespace engine
