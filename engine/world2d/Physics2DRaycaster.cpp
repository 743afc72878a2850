/*
 * Turns a screen position into the frontmost 2D collider under it. The camera's ray is cut with
 * the plane of constant z through each collider's object, the collider is tested at that point,
 * and sorting decides between the hits. The colliders and sorting groups are read from the world's
 * registry on each call.
 */
#include "engine/world2d/Physics2DRaycaster.h"

#include "engine/core/World.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "engine/world2d/World2DRegistry.h"

#include <cmath>

namespace engine {

Physics2DRaycaster& Physics2DRaycaster::Of(World& world) {
  if (auto* r = world.Get<Physics2DRaycaster>()) return *r;
  auto& r = world.Emplace<Physics2DRaycaster>(world);
  InputSystem::Of(world).AddRaycaster(kRaycastOrderWorld2D, &r);
  return r;
}

PointerHit Physics2DRaycaster::Raycast(Vec2 screen) {
  Camera* cam = eventCamera ? eventCamera.get() : Camera::Main(world_);
  if (!cam) return {};
  const Ray ray = cam->ScreenPointToRay(screen);
  World2DRegistry& reg = World2DRegistry::Of(world_);
  PointerHit best;
  int bestLayer = 0, bestOrder = 0;
  for (Collider2D* c : reg.colliders2D) {
    GameObject& o = *c->gameObject();
    float z = o.transform().position().z;
    // A ray nearly parallel to the z planes has no usable crossing, and the division below would
    // blow up.
    if (std::fabs(ray.direction.z) < 1e-6f) continue;
    // From z = -10 with direction z 1, an object at z = 0 gives t = 10; a negative t is behind the
    // ray's origin.
    float t = (z - ray.origin.z) / ray.direction.z;
    if (t < 0) continue;
    Vec3 p = ray.GetPoint(t);
    if (!c->OverlapPoint(p.xy())) continue;
    int layer = 0, order = 0;
    // A group overrides the sprite's own values; with neither, the collider ranks at layer 0,
    // order 0.
    if (SortingGroup* g = reg.SortingGroupOf(o)) {
      layer = g->sortingLayer;
      order = g->sortingOrder;
    } else if (auto* sr = o.GetComponent<SpriteRenderer>()) {
      layer = sr->sortingLayer;
      order = sr->sortingOrder;
    }
    // On a full tie the collider met first stays, since t must be strictly smaller.
    bool better = !best.object || layer > bestLayer || (layer == bestLayer && order > bestOrder) ||
                  (layer == bestLayer && order == bestOrder && t < best.distance);
    if (!better) continue;
    best.source = PointerHit::Source::World2D;
    best.object = &o;
    best.camera = cam;
    best.cameraLife = Ref<Component>(cam);
    best.point = p;
    best.distance = t;
    bestLayer = layer;
    bestOrder = order;
  }
  return best;
}

}  // namespace engine
