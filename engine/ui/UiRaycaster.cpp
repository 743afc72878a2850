/*
 * Finds the UI object under a screen point by laying out canvases with the shared layout walk and
 * testing their graphics. Canvases are tried topmost first, and the search ends at the first
 * graphic that qualifies, so those below it are not laid out. Nothing is kept between calls, so
 * each hit reflects the current layout.
 */
#include "engine/ui/UiRaycaster.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiLayout.h"
#include "engine/world2d/Camera.h"

#include <vector>

namespace engine {

UiRaycaster& UiRaycaster::Of(World& world) {
  if (auto* r = world.Get<UiRaycaster>()) return *r;
  auto& r = world.Emplace<UiRaycaster>(world);
  InputSystem::Of(world).AddRaycaster(kRaycastOrderUI, &r);
  return r;
}

namespace {
// A graphic inside a nested canvas is raycast by that canvas's own raycaster
// when it has one: a hidden nested layer (raycaster off) lets touches through.
bool NestedRaycasterEnabled(GameObject& object, Canvas& root) {
  // Climbs from the graphic towards the root; the nearest nested canvas that has a raycaster
  // decides, and one without is passed over.
  for (Transform* t = &object.transform(); t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (o == root.gameObject()) return true;
    if (o->GetComponent<Canvas>())
      if (auto* raycaster = o->GetComponent<GraphicRaycaster>()) return raycaster->isActiveAndEnabled();
  }
  return true;
}
}  // namespace

PointerHit UiRaycaster::Raycast(Vec2 screen) {
  std::vector<UiNode> nodes;
  for (Canvas* canvas : RootCanvasesTopmostFirst(world_)) {
    auto* raycaster = canvas->GetComponent<GraphicRaycaster>();
    if (!raycaster || !raycaster->isActiveAndEnabled()) continue;
    nodes.clear();
    LayoutCanvas(*canvas, nodes);
    // Nodes are in drawing order, so walking backwards meets the topmost graphic first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      const UiNode& n = *it;
      if (!n.graphic || !n.graphic->raycastTarget || !n.group.blocksRaycasts) continue;
      if (!NestedRaycasterEnabled(*n.graphic->gameObject(), *canvas)) continue;
      Affine2D inv;
      // A map without an inverse, as with a scale of 0, has no area to hit.
      if (!n.toScreen.Invert(inv)) continue;
      if (!n.localRect.Contains(inv.Apply(screen))) continue;
      PointerHit hit;
      hit.source = PointerHit::Source::UI;
      hit.object = n.graphic->gameObject();
      hit.camera = canvas->renderCamera();
      if (hit.camera) hit.cameraLife = Ref<Component>(hit.camera);
      hit.point = {screen.x, screen.y, 0};
      return hit;
    }
  }
  return {};
}

}  // namespace engine
