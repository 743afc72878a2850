// The matching round's controller.
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Button;
}

namespace Kavuri::Pondra {

class MatchingController : public engine::Component {
public:
  engine::Ref<engine::Button> doneButton;  // scene-set

  void Awake() override;
  void MatchingStart();
  // Hands three distinct vehicle ids to the driving scene and moves on.
  void ActionDone();
  void ActionBackButton();

private:
  bool started_ = false;
};

}  // namespace Kavuri::Pondra
