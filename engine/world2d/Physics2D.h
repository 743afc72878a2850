// 2D physics without a solver: each frame (FramePhase::Physics) finds which
// pairs of enabled 2D colliders overlap, where at least one is a trigger,
// and tells both objects' ITriggerHandler2D components when a contact
// starts (once) and when it ends. Point queries serve pointer input.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

#include <vector>

namespace engine {

class Collider2D;

class Physics2D : public System {
public:
  // The world's 2D physics, installed as a service and a system on first use.
  static Physics2D& Of(World& world);

  void Run(World& world, FramePhase phase) override;
  // Enabled colliders containing the world point (triggers included), in
  // the order they were enabled.
  std::vector<Collider2D*> OverlapPointAll(World& world, Vec2 point) const;
  int contactCount() const { return int(contacts_.size()); }

private:
  struct Contact {
    Ref<Collider2D> a, b;
  };
  std::vector<Contact> contacts_;
};

}  // namespace engine
