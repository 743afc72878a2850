// The desktop's sound files are complete before the game starts: the
// effects are read into memory.
#include "game/core/SoundManagerBuilder.h"

namespace Kavuri::Pondra {

bool EffectsStreamed() { return false; }

}  // namespace Kavuri::Pondra
