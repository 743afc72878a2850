// Stretches its UI rectangle over the fit area: inside the safe area and
// clear of the banner. Follows every new fit that GameManager announces.
#pragma once
#include "engine/core/Object.h"

namespace Kavuri::Pondra {

class UguiFitRectTransform : public engine::Component {
public:
  // Sets the rectangle's anchors to the current fit area; offsets stay.
  void FitSize();

  void Awake() override;
};

}  // namespace Kavuri::Pondra
