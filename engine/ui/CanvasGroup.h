// Canvas groups: alpha, interactable and ray-blocking for an object and
// everything below it. Nested groups combine (alpha multiplies, the flags
// must all be true) unless a group ignores its parents' groups.
#pragma once
#include "engine/core/Object.h"

namespace engine {

struct CanvasGroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  // This state under a group.
  CanvasGroupState Under(const class CanvasGroup& group) const;
};

// Shows, hides and locks a whole UI layer or a part of it.
class CanvasGroup final : public Component {
public:
  float alpha = 1;              // multiplies the alpha of everything below
  bool interactable = true;     // buttons below react
  bool blocksRaycasts = true;   // graphics below catch touches
  bool ignoreParentGroups = false;

  // The combined state of the enabled groups on the object and above it.
  static CanvasGroupState StateOf(const GameObject& object);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
