// The driving scene's controller.
#pragma once
#include "engine/core/Object.h"
#include "game/core/PlaySceneController.h"

#include <vector>

namespace engine {
class Button;
class Image;
}

namespace Kavuri::Pondra {

class DrivingController : public engine::Component, public PlaySceneController {
public:
  engine::Ref<engine::Button> backButton;             // scene-set
  std::vector<engine::Ref<engine::Image>> carImages;  // scene-set: the three chosen vehicles

  void Awake() override;
  void DrivingStart();
  void StartPlayScene() override { DrivingStart(); }
  void ActionBack();

private:
  bool started_ = false;
};

}  // namespace Kavuri::Pondra
