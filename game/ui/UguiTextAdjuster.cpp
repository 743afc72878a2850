/*
 * Edits the Text on this object once in Start; an empty field leaves the label's own value in
 * place.
 */
#include "game/ui/UguiTextAdjuster.h"

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/ui/UguiIsJapanese.h"

namespace Kavuri::Pondra {

void UguiTextAdjuster::Start() {
  auto* label = GetComponent<engine::Text>();
  if (!label) return;
  const bool ja = UguiIsJapanese(world());
  if (!ja) {
    if (englishFont) label->font = englishFont;
    if (!englishText.empty()) label->text = englishText;
  }
  // Runs last, so an Android text replaces englishText, while the English font set above stays.
  if (world().device().platform == engine::Platform::Android) {
    const std::string& text = ja ? androidJapaneseText : androidEnglishText;
    if (!text.empty()) label->text = text;
  }
}

}  // namespace Kavuri::Pondra
