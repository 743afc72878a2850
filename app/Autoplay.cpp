#include "app/Autoplay.h"

#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/InputSystem.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace pondra_app {

using engine::Vec2;

bool ScreenPointOf(engine::World& world, engine::GameObject& object, Vec2& point) {
  if (auto* rect = object.GetComponent<engine::RectTransform>()) {
    auto corners = rect->GetScreenCorners();
    point = (corners[0] + corners[2]) * 0.5f;
    return true;
  }
  if (auto* cam = engine::Camera::Main(world)) {
    engine::Vec3 s = cam->WorldToScreenPoint(object.transform().position());
    point = {s.x, s.y};
    return s.z > 0;
  }
  return false;
}

namespace {
// Buttons a child would press first: the ones that move the game on.
int Priority(const std::string& name) {
  static const char* order[] = {"StartButton", "DoneButton", "YesButton", "BackButton"};
  for (int i = 0; i < int(std::size(order)); ++i)
    if (name == order[i]) return i;
  return 100;
}
}  // namespace

bool Autoplay::PlanPress(engine::World& world) {
  auto& input = engine::InputSystem::Of(world);
  std::vector<std::pair<int, Vec2>> candidates;
  for (auto* button : world.FindObjectsOfType<engine::Button>()) {
    if (!button->IsInteractable()) continue;
    Vec2 p;
    if (!ScreenPointOf(world, *button->gameObject(), p)) continue;
    // Only what a finger would really reach: the press must land on it.
    engine::PointerHit hit = input.Raycast(p);
    bool reaches = false;
    for (auto* t = hit.object ? &hit.object->transform() : nullptr; t; t = t->parent())
      if (t->gameObject() == button->gameObject()) reaches = true;
    if (reaches) candidates.emplace_back(Priority(button->gameObject()->name()), p);
  }
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.first < b.first; });
  gesture_ = {{candidates.front().second, candidates.front().second}, 0};
  return true;
}

void Autoplay::Tick(engine::World& world) {
  auto& input = engine::InputSystem::Of(world);
  double now = world.time().unscaledTime;
  if (gesture_.next < gesture_.points.size()) {
    Vec2 p = gesture_.points[gesture_.next];
    if (gesture_.next == 0) input.PointerDown(p.x, p.y);
    else if (gesture_.next + 1 == gesture_.points.size()) input.PointerUp(p.x, p.y);
    else input.PointerMove(p.x, p.y);
    ++gesture_.next;
    idleSince_ = now;
    return;
  }
  if (idleSince_ < 0) idleSince_ = now;
  if (now - idleSince_ < thinkSeconds) return;
  if (!PlanPress(world)) idleSince_ = now - thinkSeconds + 0.25;  // look again soon
}

}  // namespace pondra_app
