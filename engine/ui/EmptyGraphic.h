// The empty graphic: draws nothing but keeps its rectangle as a target for
// pointer presses, so it catches (or blocks) touches where it is placed.
#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

// An invisible touch area.
class EmptyGraphic : public Graphic {
public:
  void OnPopulateMesh(UiMesh& mesh) override;
};

}  // namespace engine
