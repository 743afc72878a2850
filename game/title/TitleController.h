// The title screen's controller: starts the title music and lets the child
// start the game loop.
#pragma once
#include "engine/core/Object.h"
#include "game/core/PlaySceneController.h"

namespace engine {
class Button;
}

namespace Kavuri::Pondra {

class UguiCanvas;

class TitleController : public engine::Component, public PlaySceneController {
public:
  engine::Ref<engine::Button> startButton;  // scene-set
  engine::Ref<UguiCanvas> canvasTitle;      // scene-set

  void Awake() override;
  void TitleStart();
  void StartPlayScene() override { TitleStart(); }
  void ActionStart();

private:
  bool started_ = false;
};

}  // namespace Kavuri::Pondra
