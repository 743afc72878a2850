// An invisible UI element that catches touches: it draws nothing but keeps
// its rectangle as a target for pointer hits, so it catches or blocks
// touches where the scene places it.
#pragma once
#include "engine/ui/Graphic.h"

namespace Kavuri::Pondra {

// A touch catcher: the matching round's full-screen touch blocker, the guide's tap area.
class UguiTouchDetector : public engine::Graphic {
public:
  void OnPopulateMesh(engine::UiMesh& mesh) override;
};

}  // namespace Kavuri::Pondra
