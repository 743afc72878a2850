// 2D colliders: a box or a circle on an object, in its local units, for
// pointer hits through a camera and for trigger contacts. When two enabled
// colliders start to overlap and at least one is a trigger, every enabled
// ITriggerHandler2D component on each object is told of the other, once per
// contact start (Physics2D runs the check each frame).
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Collider2D;

// Implemented by components that want trigger contacts of their object.
class ITriggerHandler2D {
public:
  virtual ~ITriggerHandler2D() = default;
  virtual void OnTriggerEnter2D(Collider2D& other) = 0;
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
};

// The collider's shape placed in the world (a box may become a parallelogram
// under a skewing parent scale).
struct WorldShape2D {
  bool circle = false;
  Vec2 center;
  Vec2 axisX, axisY;  // box: half extents as vectors
  float radius = 0;   // circle
  bool Contains(Vec2 p) const;
  bool Overlaps(const WorldShape2D& o) const;
};

// A touchable or trigger area of a 2D object.
class Collider2D : public Component {
public:
  enum class Shape { Box, Circle };
  Shape shape = Shape::Box;
  Vec2 offset;             // local units from the object's origin
  Vec2 size{1, 1};         // box, local units
  float radius = 0.5f;     // circle, local units (scaled by the larger of x and y scale)
  bool isTrigger = false;

  WorldShape2D worldShape() const;
  bool OverlapPoint(Vec2 worldPoint) const { return worldShape().Contains(worldPoint); }
  bool IsTouching(const Collider2D& other) const { return worldShape().Overlaps(other.worldShape()); }

  void OnEnable() override;
  void OnDisable() override;
};

// Box collider preset.
class BoxCollider2D : public Collider2D {
public:
  BoxCollider2D() { shape = Shape::Box; }
};

// Circle collider preset.
class CircleCollider2D : public Collider2D {
public:
  CircleCollider2D() { shape = Shape::Circle; }
};

}  // namespace engine
