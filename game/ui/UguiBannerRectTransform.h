// Stretches its UI rectangle over the strip below the fit area, where the
// banner sits: full width, from the screen's bottom edge up to the fit area.
#pragma once
#include "engine/core/Object.h"

namespace Kavuri::Pondra {

class UguiBannerRectTransform : public engine::Component {
public:
  // Anchors (0, 0) to (1, fitRectAnchorMin.y); offsets stay.
  void FitSize();

  void Awake() override;
};

}  // namespace Kavuri::Pondra
