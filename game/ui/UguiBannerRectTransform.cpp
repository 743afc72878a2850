/*
 * Takes the strip's top edge from the game manager's fit area, once on waking and again whenever
 * the manager's callback reports a new fit; without a manager the anchors stay untouched.
 */
#include "game/ui/UguiBannerRectTransform.h"

#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

void UguiBannerRectTransform::Awake() {
  FitSize();
  if (auto* gm = GameManager::Instance(); gm && gm->FitSizeCallBack)
    gm->FitSizeCallBack->Add(this, [this] { FitSize(); });
}

void UguiBannerRectTransform::FitSize() {
  auto* gm = GameManager::Instance();
  auto* rect = GetComponent<engine::RectTransform>();
  if (!gm || !rect) return;
  rect->SetAnchors({0, 0}, {1, gm->fitRectAnchorMin.y});
}

}  // namespace Kavuri::Pondra
