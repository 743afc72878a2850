// The game's test-mode switch, one per world: the engine log stays on and
// the remote configuration takes its debug fetch path. Nothing in the game
// sets it; the program's --test-mode and the tests do, through
// GameManager::testMode, in the world they are about to launch.
#pragma once
#include "engine/core/WorldLocal.h"

namespace Kavuri::Pondra {

inline engine::WorldLocal<bool> gameTestMode{false};

}  // namespace Kavuri::Pondra
