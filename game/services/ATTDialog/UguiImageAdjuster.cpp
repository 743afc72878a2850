/*
 * Passes the isJA flag to the inherited Adjust at Start.
 */
#include "game/services/ATTDialog/UguiImageAdjuster.h"

namespace Kavuri::Helper::ATTDialog {

void UguiImageAdjuster::Start() { Adjust(isJA); }

}  // namespace Kavuri::Helper::ATTDialog
