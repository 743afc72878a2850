#include "game/matching/MatchingController.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"

#include <algorithm>

namespace Kavuri::Pondra {

void MatchingController::Awake() {
  if (auto* button = doneButton.get()) {
    button->interactable = false;
    button->onClick.Add(this, [this] { ActionDone(); });
  }
}

void MatchingController::MatchingStart() {
  started_ = true;
  if (auto* button = doneButton.get()) button->interactable = true;
  if (auto* gm = GameManager::Instance()) gm->playBGM("matching", 0.5f);
}

void MatchingController::ActionDone() {
  if (!started_) return;
  started_ = false;
  auto* gm = GameManager::Instance();
  if (!gm) return;
  std::vector<std::string> ids;
  for (int i = 1; i <= 22; ++i) ids.push_back(std::to_string(i));
  std::shuffle(ids.begin(), ids.end(), world().random());
  gm->carIds = {ids[0], ids[1], ids[2]};
  gm->playSE("matching_complete", 1);
  gm->GoToDriving();
}

void MatchingController::ActionBackButton() {
  if (!started_) return;
  started_ = false;
  if (auto* gm = GameManager::Instance()) {
    gm->playSE("button_cancel", 1);
    gm->BackToTitle();
  }
}

}  // namespace Kavuri::Pondra
