// SortingGroup registration.
#include "engine/ui/SortingGroup.h"

#include "engine/core/World.h"
#include "engine/ui/UiRegistry.h"

namespace engine {

// Keeps a sorting group listed in its world's UiRegistry from enable to disable.
void SortingGroup::OnEnable() { UiRegistry::Of(world()).AddSortingGroup(this); }
void SortingGroup::OnDisable() { UiRegistry::Of(world()).RemoveSortingGroup(this); }

}  // namespace engine
