/*
 * Keeps a label as authored when isJA is set, otherwise applies whichever of the English font and
 * text exist.
 */
#include "game/services/ATTDialog/UguiTextAdjuster.h"

#include "engine/ui/Text.h"

namespace Kavuri::Helper::ATTDialog {

void UguiTextAdjuster::Start() {
  if (isJA) return;
  auto* label = GetComponent<engine::Text>();
  if (!label) return;
  if (englishFont) label->font = englishFont;
  if (!englishText.empty()) label->text = englishText;
}

}  // namespace Kavuri::Helper::ATTDialog
