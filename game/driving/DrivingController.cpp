#include "game/driving/DrivingController.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/platform/Pictures.h"

namespace Kavuri::Pondra {

void DrivingController::Awake() {
  if (auto* button = backButton.get()) {
    button->interactable = false;
    button->onClick.Add(this, [this] { ActionBack(); });
  }
}

void DrivingController::DrivingStart() {
  started_ = true;
  auto* gm = GameManager::Instance();
  if (!gm) return;
  for (size_t i = 0; i < carImages.size() && i < gm->carIds.size(); ++i)
    if (auto* image = carImages[i].get())
      image->sprite = LoadPicture(world(), "figures/" + gm->carIds[i] + ".svg", 220);
  if (auto* button = backButton.get()) button->interactable = true;
  gm->playBGM("driving", 0.5f);
}

void DrivingController::ActionBack() {
  if (!started_) return;
  started_ = false;
  if (auto* gm = GameManager::Instance()) {
    gm->playSE("button_cancel", 1);
    gm->BackToTitle();
  }
}

}  // namespace Kavuri::Pondra
