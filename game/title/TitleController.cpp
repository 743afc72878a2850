#include "game/title/TitleController.h"

#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/ui/UguiCanvas.h"

namespace Kavuri::Pondra {

void TitleController::Awake() {
  if (auto* button = startButton.get()) {
    button->interactable = false;
    button->onClick.Add(this, [this] { ActionStart(); });
  }
}

void TitleController::TitleStart() {
  started_ = true;
  if (auto* button = startButton.get()) button->interactable = true;
  if (auto* gm = GameManager::Instance()) gm->playBGM("title", 0.5f);
}

void TitleController::ActionStart() {
  if (!started_) return;
  started_ = false;
  if (auto* button = startButton.get()) button->interactable = false;
  auto* gm = GameManager::Instance();
  if (!gm) return;
  gm->playSE("button_main", 1);
  if (auto* canvas = canvasTitle.get()) canvas->HideWithAnimation(0);
  gm->GoToMatching();
}

}  // namespace Kavuri::Pondra
