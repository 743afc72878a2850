// SortingGroup registration.
#include "engine/world2d/SortingGroup.h"

#include "engine/core/World.h"
#include "engine/world2d/World2DRegistry.h"

namespace engine {

// The registry keeps a raw pointer to this group, so OnDisable has to take it out again.
void SortingGroup::OnEnable() { World2DRegistry::Of(world()).AddSortingGroup(this); }
void SortingGroup::OnDisable() { World2DRegistry::Of(world()).RemoveSortingGroup(this); }

}  // namespace engine
