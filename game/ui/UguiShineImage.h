// A picture drawn only inside a circle: the shine strip that sweeps across
// the round start button stays on the button's face. The circle is given in
// the parent's rectangle (its centre from the parent's pivot, its radius);
// the element itself must not be rotated or scaled against its parent.
#pragma once
#include "engine/base/Math.h"
#include "engine/ui/Image.h"

namespace Kavuri::Pondra {

class UguiShineImage : public engine::Image {
public:
  engine::Vec2 maskCenter{};   // parent's local units
  float maskRadius = 100;      // canvas units
  int slices = 160;            // horizontal bands the circle is cut into (2 units each on the start button)

  void OnPopulateMesh(engine::UiMesh& mesh) override;
};

}  // namespace Kavuri::Pondra
