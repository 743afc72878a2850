// Box placement, ray and box-box tests with contact points.
#include "engine/world3d/Collider3D.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world3d/Physics3D.h"
#include "engine/world3d/Raycaster3D.h"
#include "engine/world3d/World3DRegistry.h"

#include <cmath>
#include <limits>

namespace engine {

// Measures the offset from the centre along each box axis; exceeding one half extent plus the
// slack is enough to be outside. Indexing from x relies on Vec3 keeping x, y and z next to each
// other.
bool WorldBox::Contains(Vec3 p, float slack) const {
  Vec3 d = p - center;
  for (int i = 0; i < 3; ++i) {
    float h = (&half.x)[i] + slack;
    if (std::fabs(Vec3::Dot(d, axis[i])) > h) return false;
  }
  return true;
}

// Bits 0, 1 and 2 of i pick the sides along x, y and z: i = 5 is +x, -y, +z.
Vec3 WorldBox::Corner(int i) const {
  return center + axis[0] * (i & 1 ? half.x : -half.x) + axis[1] * (i & 2 ? half.y : -half.y) +
         axis[2] * (i & 4 ? half.z : -half.z);
}

WorldBox Collider3D::worldBox() const {
  const Transform& t = transform();
  const Quat r = t.rotation();
  const Vec3 s = t.lossyScale();
  WorldBox b;
  b.center = t.TransformPoint(center);
  b.axis[0] = r * Vec3::Right();
  b.axis[1] = r * Vec3::Up();
  b.axis[2] = r * Vec3::Forward();
  // A mirroring scale is negative, but half extents must not be: size 2 at scale -3 gives 3.
  b.half = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
  return b;
}

// Each axis cuts the ray to the stretch between two opposite faces, and the box is hit while the
// stretches still share a part. The result counts in lengths of the direction, so it is a distance
// only for a unit direction.
std::optional<float> Collider3D::Raycast(Vec3 origin, Vec3 direction) const {
  const WorldBox b = worldBox();
  // Starting at 0 drops hits behind the origin and makes a ray that begins inside the box return
  // 0.
  float tMin = 0, tMax = std::numeric_limits<float>::max();
  const Vec3 d = b.center - origin;
  for (int i = 0; i < 3; ++i) {
    const float e = Vec3::Dot(b.axis[i], d), f = Vec3::Dot(b.axis[i], direction);
    const float h = (&b.half.x)[i];
    if (std::fabs(f) > 1e-7f) {
      // With the centre 10 ahead, half extent 1 and f = 1, these are 11 and 9; after the swap the
      // ray enters at 9.
      float t1 = (e + h) / f, t2 = (e - h) / f;
      if (t1 > t2) std::swap(t1, t2);
      tMin = std::fmax(tMin, t1);
      tMax = std::fmin(tMax, t2);
      if (tMin > tMax) return std::nullopt;
    } else if (-e - h > 0 || -e + h < 0) {
      // The ray runs parallel to these two faces and starts outside them, so it can never get in.
      return std::nullopt;
    }
  }
  return tMin;
}

bool BoxesOverlap(const WorldBox& a, const WorldBox& b, ContactPoint3D* contact) {
  // Separating axes: the 3 + 3 face normals and the 9 edge cross products.
  Vec3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
  for (int i = 0; i < 3; ++i) axes[n++] = b.axis[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 c = Vec3::Cross(a.axis[i], b.axis[j]);
      // Nearly parallel edges give no usable direction, and normalizing so short a vector would
      // only magnify rounding errors.
      if (c.SqrLength() > 1e-8f) axes[n++] = c.Normalized();
    }
  const Vec3 d = a.center - b.center;
  float bestDepth = std::numeric_limits<float>::max();
  Vec3 bestAxis = a.axis[0];
  for (int k = 0; k < n; ++k) {
    const Vec3& L = axes[k];
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += (&a.half.x)[i] * std::fabs(Vec3::Dot(a.axis[i], L));
      rb += (&b.half.x)[i] * std::fabs(Vec3::Dot(b.axis[i], L));
    }
    const float dist = Vec3::Dot(d, L);
    // Half extents 1 and 1 with the centres 1.5 apart overlap by 0.5. One axis with a gap proves
    // the boxes apart; a depth of exactly 0 counts as overlap.
    const float depth = ra + rb - std::fabs(dist);
    if (depth < 0) return false;
    // Strict, so at equal depth the earlier axis stays, and face normals come before edge axes.
    if (depth < bestDepth) {
      bestDepth = depth;
      bestAxis = dist < 0 ? -L : L;  // pointing from b towards a
    }
  }
  if (!contact) return true;
  // The contact point: the middle of the corners lying inside the other
  // box; with none (edge against edge) the middle of the overlap along the
  // least-depth axis between the two centres.
  Vec3 sum{};
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    Vec3 p = a.Corner(i);
    // The slack lets corners lying flush on a face count in spite of rounding.
    if (b.Contains(p, 1e-4f)) sum += p, ++count;
    Vec3 q = b.Corner(i);
    if (a.Contains(q, 1e-4f)) sum += q, ++count;
  }
  Vec3 point;
  if (count > 0) {
    point = sum * (1.0f / float(count));
  } else {
    float ra = 0;
    for (int i = 0; i < 3; ++i) ra += (&a.half.x)[i] * std::fabs(Vec3::Dot(a.axis[i], bestAxis));
    // Half the overlap back from the reach of a towards b: with reach 1 and depth 0.5, the point
    // lies 0.75 from the centre of a.
    point = a.center - bestAxis * (ra - bestDepth * 0.5f);
  }
  contact->point = point;
  contact->normal = bestAxis;
  contact->separation = -bestDepth;
  return true;
}

void Collider3D::OnEnable() {
  Physics3D::Of(world());
  Raycaster3D::Of(world());
  AddEnabled(World3DRegistry::Of(world()).colliders, this);
}
void Collider3D::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).colliders, this); }

}  // namespace engine
