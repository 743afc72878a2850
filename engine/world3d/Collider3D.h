// 3D colliders: an oriented box on an object, in its local units, for
// collision contacts and pointer hits. When two enabled colliders start to
// overlap, every enabled ICollisionHandler3D on each object is told of the
// other with the contact points, once per contact start (Physics3D checks
// each frame); there is no solver, the game decides what a crash does.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

#include <optional>
#include <vector>

namespace engine {

class Collider3D;

struct ContactPoint3D {
  Vec3 point;   // world space
  Vec3 normal;  // world space, from the other collider towards this one
  float separation = 0;  // negative: penetration depth
};

// One collision as seen by one of its two objects.
struct Collision3D {
  GameObject* gameObject = nullptr;  // the other object
  Collider3D* collider = nullptr;    // the other collider
  std::vector<ContactPoint3D> contacts;
  const ContactPoint3D& GetContact(int i) const { return contacts.at(size_t(i)); }
  int contactCount() const { return int(contacts.size()); }
};

class ICollisionHandler3D {
public:
  virtual ~ICollisionHandler3D() = default;
  virtual void OnCollisionEnter(const Collision3D& collision) = 0;
  virtual void OnCollisionExit(const Collision3D& /*collision*/) {}
};

// An oriented box placed in the world.
struct WorldBox {
  Vec3 center;
  Vec3 axis[3];  // unit axes
  Vec3 half;     // half extents along the axes
  bool Contains(Vec3 p, float slack = 0) const;
  Vec3 Corner(int i) const;  // 8 corners
};

class Collider3D : public Component {
public:
  Vec3 center;        // local units from the object's origin
  Vec3 size{1, 1, 1}; // local units
  bool isTrigger = false;

  WorldBox worldBox() const;
  // Where the ray enters the box, if it does in front of its origin.
  std::optional<float> Raycast(Vec3 origin, Vec3 direction) const;

  void OnEnable() override;
  void OnDisable() override;
};

// Overlap of two boxes (separating axes); on overlap fills the contact
// (point, normal from b towards a, depth) and returns true.
bool BoxesOverlap(const WorldBox& a, const WorldBox& b, ContactPoint3D* contact);

}  // namespace engine
