// UiRegistry: one per world, made lazily as a world service.
#include "engine/ui/UiRegistry.h"

#include "engine/core/World.h"
#include "engine/ui/SortingGroup.h"

namespace engine {

UiRegistry& UiRegistry::Of(World& world) {
  if (auto* r = world.Get<UiRegistry>()) return *r;
  return world.Emplace<UiRegistry>();
}

namespace {
bool ByObject(const std::pair<const GameObject*, SortingGroup*>& e, const GameObject* o) { return e.first < o; }
}  // namespace

void UiRegistry::AddSortingGroup(SortingGroup* group) {
  const GameObject* o = group->gameObject();
  auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), o, ByObject);
  if (it != sortingGroups.end() && it->first == o) it->second = group;
  else sortingGroups.insert(it, {o, group});
}

void UiRegistry::RemoveSortingGroup(SortingGroup* group) {
  auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), group->gameObject(), ByObject);
  if (it != sortingGroups.end() && it->second == group) sortingGroups.erase(it);
}

int UiRegistry::SortingGroupIndexOf(const GameObject& object) const {
  if (sortingGroups.empty()) return -1;
  const GameObject* lowest = sortingGroups.front().first;
  const GameObject* highest = sortingGroups.back().first;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (t->gameObject() < lowest || t->gameObject() > highest) continue;  // cheap miss
    auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), t->gameObject(), ByObject);
    if (it != sortingGroups.end() && it->first == t->gameObject()) return int(it - sortingGroups.begin());
  }
  return -1;
}

SortingGroup* UiRegistry::SortingGroupOf(const GameObject& object) const {
  int i = SortingGroupIndexOf(object);
  return i < 0 ? nullptr : sortingGroups[i].second;
}

}  // namespace engine
