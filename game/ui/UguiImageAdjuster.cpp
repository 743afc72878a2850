/*
 * Passes the answer of UguiIsJapanese to the inherited Adjust, once.
 */
#include "game/ui/UguiImageAdjuster.h"

#include "game/ui/UguiIsJapanese.h"

namespace Kavuri::Pondra {

void UguiImageAdjuster::Start() { Adjust(UguiIsJapanese(world())); }

}  // namespace Kavuri::Pondra
