// 3D physics without a solver: each frame (FramePhase::Physics) finds which
// pairs of enabled 3D colliders overlap and tells both objects'
// ICollisionHandler3D components when a contact starts (once, with the
// contact point) and when it ends. Colliders on one object, or on an
// object and its children, never collide with each other. Ray queries serve pointer input.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

#include <vector>

namespace engine {

class Collider3D;

struct RaycastHit3D {
  Collider3D* collider = nullptr;
  Vec3 point;
  float distance = 0;
};

class Physics3D : public System {
public:
  // The world's 3D physics, installed as a service and a system on first use.
  static Physics3D& Of(World& world);

  void Run(World& world, FramePhase phase) override;
  // The nearest enabled collider the ray enters (triggers included).
  bool Raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit3D& hit, float maxDistance = 1e6f) const;
  int contactCount() const { return int(contacts_.size()); }

private:
  struct Contact {
    Ref<Collider3D> a, b;
  };
  std::vector<Contact> contacts_;
};

}  // namespace engine
