/*
 * Copies GameManager's fit anchors to this object's RectTransform in Awake and again on each
 * FitSizeCallBack; without a manager or a rectangle, FitSize changes nothing.
 */
#include "game/ui/UguiFitRectTransform.h"

#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

void UguiFitRectTransform::Awake() {
  FitSize();
  if (auto* gm = GameManager::Instance(); gm && gm->FitSizeCallBack)
    gm->FitSizeCallBack->Add(this, [this] { FitSize(); });
}

void UguiFitRectTransform::FitSize() {
  auto* gm = GameManager::Instance();
  auto* rect = GetComponent<engine::RectTransform>();
  if (!gm || !rect) return;
  rect->SetAnchors(gm->fitRectAnchorMin, gm->fitRectAnchorMax);
}

}  // namespace Kavuri::Pondra
