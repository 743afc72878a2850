/*
 * InstanceIn is asked only after a GameManager is found in the world; if either gives null, the
 * device's language decides.
 */
#include "game/ui/UguiIsJapanese.h"

#include "engine/core/World.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

bool UguiIsJapanese(engine::World& world) {
  if (world.FindObjectOfType<GameManager>(true))
    if (auto* gm = GameManager::InstanceIn(world)) return gm->isJA();
  return world.device().language == "Japanese";
}

}  // namespace Kavuri::Pondra
