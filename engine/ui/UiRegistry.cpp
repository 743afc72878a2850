/*
 * Gives each world one canvas registry, created on first request.
 */
#include "engine/ui/UiRegistry.h"

#include "engine/core/World.h"

namespace engine {

UiRegistry& UiRegistry::Of(World& world) {
  if (auto* r = world.Get<UiRegistry>()) return *r;
  return world.Emplace<UiRegistry>();
}

}  // namespace engine
