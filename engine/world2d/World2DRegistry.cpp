// World2DRegistry: one per world, made lazily as a world service.
#include "engine/world2d/World2DRegistry.h"

#include "engine/core/World.h"
#include "engine/world2d/SortingGroup.h"

namespace engine {

World2DRegistry& World2DRegistry::Of(World& world) {
  if (auto* r = world.Get<World2DRegistry>()) return *r;
  return world.Emplace<World2DRegistry>();
}

namespace {
bool ByObject(const std::pair<const GameObject*, SortingGroup*>& e, const GameObject* o) { return e.first < o; }
}  // namespace

void World2DRegistry::AddSortingGroup(SortingGroup* group) {
  const GameObject* o = group->gameObject();
  // The insertion place that keeps the addresses ascending, which the binary searches here rely
  // on.
  auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), o, ByObject);
  // There is one entry per object: a later group on the same object takes over the slot.
  if (it != sortingGroups.end() && it->first == o) it->second = group;
  else sortingGroups.insert(it, {o, group});
}

void World2DRegistry::RemoveSortingGroup(SortingGroup* group) {
  auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), group->gameObject(), ByObject);
  // Compares the group and not the object, so a group whose slot was taken over cannot remove its
  // successor.
  if (it != sortingGroups.end() && it->second == group) sortingGroups.erase(it);
}

// Walks from the object itself up through its parents, so the first match is the nearest group.
// The index holds only until the next add or remove, which can shift the entries.
int World2DRegistry::SortingGroupIndexOf(const GameObject& object) const {
  if (sortingGroups.empty()) return -1;
  const GameObject* lowest = sortingGroups.front().first;
  const GameObject* highest = sortingGroups.back().first;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    // Skips the search but not the climb: the loop still moves on to the parent.
    if (t->gameObject() < lowest || t->gameObject() > highest) continue;  // cheap miss
    auto it = std::lower_bound(sortingGroups.begin(), sortingGroups.end(), t->gameObject(), ByObject);
    if (it != sortingGroups.end() && it->first == t->gameObject()) return int(it - sortingGroups.begin());
  }
  return -1;
}

SortingGroup* World2DRegistry::SortingGroupOf(const GameObject& object) const {
  int i = SortingGroupIndexOf(object);
  return i < 0 ? nullptr : sortingGroups[i].second;
}

}  // namespace engine
