// CanvasGroup combination rules.
#include "engine/ui/CanvasGroup.h"

#include "engine/ui/RectTransform.h"

#include <typeinfo>


namespace engine {

CanvasGroupState CanvasGroupState::Under(const CanvasGroup& group) const {
  if (group.ignoreParentGroups) return {group.alpha, group.interactable, group.blocksRaycasts};
  return {alpha * group.alpha, interactable && group.interactable, blocksRaycasts && group.blocksRaycasts};
}

CanvasGroupState CanvasGroup::StateOf(const GameObject& object) {
  // Alpha multiplies and the flags AND, so the order of combining does not
  // matter: walk up until a group that ignores its parents.
  CanvasGroupState s;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    bool stop = false;
    for (auto& c : t->gameObject()->components()) {
      const Component& component = *c;
      if (typeid(component) != typeid(CanvasGroup)) continue;  // final class: no subclasses to miss
      auto* g = static_cast<const CanvasGroup*>(c.get());
      if (!g->enabled() || g->destroyed()) continue;
      s.alpha *= g->alpha;
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return s;
}

void CanvasGroup::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->group_ = this;
}

void CanvasGroup::OnDisable() {
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->group_ == this) rt->group_ = nullptr;
}

}  // namespace engine
