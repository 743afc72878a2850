// BackControl: the candidates are found when the key goes down (it is
// pressed rarely), each checked by a ray at its centre through the same
// raycasters that route a tap.
#include "engine/ui/BackControl.h"

#include "engine/base/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Keyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>

namespace engine {

namespace {

bool IsSelfOrBelow(const GameObject* hit, const GameObject& object) {
  for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == &object) return true;
  return false;
}

// The root canvas the object is drawn on, or null.
Canvas* RootCanvasOf(GameObject& object) {
  Canvas* root = nullptr;
  for (Transform* t = &object.transform(); t; t = t->parent())
    if (auto* canvas = t->gameObject()->GetComponent<Canvas>()) root = canvas;
  return root;
}

}  // namespace

void BackControl::Awake() { BackKey::Of(world()); }

BackKey& BackKey::Of(World& world) {
  if (auto* key = world.Get<BackKey>()) return *key;
  Keyboard::Of(world);  // first, so that the key's state is this frame's when the back key runs
  auto& key = world.Emplace<BackKey>(world);
  world.AddSystem(FramePhase::Input, &key);
  return key;
}

Button* BackKey::Target() {
  const std::vector<Canvas*> canvases = RootCanvasesTopmostFirst(world_);
  Button* best = nullptr;
  size_t bestLayer = canvases.size();
  InputSystem& input = InputSystem::Of(world_);
  for (BackControl* control : world_.FindObjectsOfType<BackControl>()) {
    if (!control->isActiveAndEnabled()) continue;
    auto* button = control->GetComponent<Button>();
    auto* rect = RectTransform::Of(*control->gameObject());
    if (!button || !button->isActiveAndEnabled() || !button->IsInteractable() || !rect) continue;
    const auto corners = rect->GetScreenCorners();
    const Vec2 centre = (corners[0] + corners[2]) * 0.5f;
    if (!IsSelfOrBelow(input.Raycast(centre).object, *control->gameObject())) continue;
    Canvas* canvas = RootCanvasOf(*control->gameObject());
    const size_t layer = size_t(std::find(canvases.begin(), canvases.end(), canvas) - canvases.begin());
    if (!best || layer < bestLayer) {
      best = button;
      bestLayer = layer;
    }
  }
  return best;
}

bool BackKey::Press() {
  Button* button = Target();
  if (!button) return false;
  Log::Info("BackKey: " + button->gameObject()->name());
  button->onClick.Invoke();
  return true;
}

void BackKey::Run(World& world, FramePhase) {
  if (Keyboard::Of(world).GetKeyDown(Key::Escape)) Press();
}

}  // namespace engine
