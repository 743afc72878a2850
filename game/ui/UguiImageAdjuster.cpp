#include "game/ui/UguiImageAdjuster.h"

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

namespace {
constexpr float kMinOffset = 0.00001f;  // anchored units: shorter counts as no offset
}

bool UguiIsJapanese(engine::World& world) {
  bool hasManager = world.FindObjectOfType<GameManager>(true) != nullptr;
  if (hasManager)
    if (auto* gm = GameManager::Instance()) return gm->isJA();
  return world.device().language == "Japanese";
}

void UguiImageAdjuster::Start() {
  if (UguiIsJapanese(world())) return;
  if (auto* image = GetComponent<engine::Image>()) {
    if (showOnlyJa) image->SetEnabled(false);
    if (showOnlyEn) image->SetEnabled(true);
    if (spriteForEnglish) {
      image->sprite = spriteForEnglish;
      if (!dontChangeSize) image->SetNativeSize();
    }
  }
  if (engOffset.Length() >= kMinOffset)
    if (auto* rect = GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(rect->anchoredPosition() + engOffset);
}

}  // namespace Kavuri::Pondra
