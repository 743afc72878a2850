// The game-wide test-mode switch: the engine log stays on and the remote
// configuration takes its debug fetch path. Nothing in the game sets it; the
// program's --test-mode and the tests do, through GameManager::testMode.
#pragma once

namespace Kavuri::Pondra {

inline bool gameTestMode = false;

}  // namespace Kavuri::Pondra
