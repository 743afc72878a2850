// Sorting groups: draw every sprite below an object as one unit at the
// group's (sorting layer, sorting order); inside, the sprites keep their own
// order. The nearest group above a sprite is the one that counts.
#pragma once
#include "engine/core/Object.h"

namespace engine {

// One layer for a piece made of several sprites (figure, silhouette, emboss).
class SortingGroup : public Component {
public:
  int sortingLayer = 0;
  int sortingOrder = 0;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
