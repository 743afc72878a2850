// The per-world lists of the 2D world's components (cameras, sprites,
// particles, colliders, sorting groups) that are active and enabled, kept by the components' enable and disable hooks so
// that the frame's passes never search the object tree. Subclasses of these
// components that override OnEnable or OnDisable call the base.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

class Camera;
class Collider2D;
class GameObject;
class ParticleBurst;
class SortingGroup;
class SpriteRenderer;
class World;

class World2DRegistry {
public:
  // The world's registry, made on first use.
  static World2DRegistry& Of(World& world);

  std::vector<Camera*> cameras;
  std::vector<SpriteRenderer*> sprites;
  std::vector<ParticleBurst*> particles;
  std::vector<Collider2D*> colliders2D;
  // Enabled sorting groups by their object, sorted by the object's address.
  std::vector<std::pair<const GameObject*, SortingGroup*>> sortingGroups;
  void AddSortingGroup(SortingGroup* group);
  void RemoveSortingGroup(SortingGroup* group);

  // The sorting group nearest above or on the object, or null.
  SortingGroup* SortingGroupOf(const GameObject& object) const;
  // Its index in sortingGroups, or -1.
  int SortingGroupIndexOf(const GameObject& object) const;
};

}  // namespace engine
