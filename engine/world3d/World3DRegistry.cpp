/*
 * Stores the registry in the world itself, so separate worlds share no lists.
 */
#include "engine/world3d/World3DRegistry.h"

#include "engine/core/World.h"

namespace engine {

World3DRegistry& World3DRegistry::Of(World& world) {
  if (auto* r = world.Get<World3DRegistry>()) return *r;
  return world.Emplace<World3DRegistry>();
}

}  // namespace engine
