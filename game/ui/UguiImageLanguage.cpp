/*
 * Applies the scene-set English options to the Image and RectTransform on the same object, each
 * only if present.
 */
#include "game/ui/UguiImageLanguage.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Kavuri::Pondra {

namespace {
constexpr float kMinOffset = 0.00001f;  // anchored units: shorter counts as no offset
}

void UguiImageLanguage::Adjust(bool japanese) {
  if (japanese) return;
  if (auto* image = GetComponent<engine::Image>()) {
    if (showOnlyJa) image->SetEnabled(false);
    // Comes second, so it wins if both flags are set.
    if (showOnlyEn) image->SetEnabled(true);
    if (spriteForEnglish) {
      image->sprite = spriteForEnglish;
      if (!dontChangeSize) image->SetNativeSize();
    }
  }
  // Added to the current position, so a second call would shift it again.
  if (engOffset.Length() >= kMinOffset)
    if (auto* rect = GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(rect->anchoredPosition() + engOffset);
}

}  // namespace Kavuri::Pondra
