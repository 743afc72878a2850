// Collider shapes in the world and their point and overlap tests.
#include "engine/world2d/Collider2D.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world2d/Physics2D.h"
#include "engine/world2d/Physics2DRaycaster.h"
#include "engine/world2d/World2DRegistry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }

// The corners go around the outline, so neighbouring indices form an edge; BoxCircle relies on
// that order.
std::array<Vec2, 4> Corners(const WorldShape2D& s) {
  return {s.center - s.axisX - s.axisY, s.center + s.axisX - s.axisY, s.center + s.axisX + s.axisY,
          s.center - s.axisX + s.axisY};
}

// Separating-axis test of two convex quads along one axis.
bool SeparatedOn(Vec2 axis, const std::array<Vec2, 4>& a, const std::array<Vec2, 4>& b) {
  // A box with no extent gives a zero axis, which cannot separate anything.
  if (Dot(axis, axis) < 1e-20f) return false;
  float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
  for (Vec2 p : a) {
    amin = std::min(amin, Dot(p, axis));
    amax = std::max(amax, Dot(p, axis));
  }
  for (Vec2 p : b) {
    bmin = std::min(bmin, Dot(p, axis));
    bmax = std::max(bmax, Dot(p, axis));
  }
  // Strict comparisons, so quads that merely touch count as overlapping.
  return amax < bmin || bmax < amin;
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = Dot(ab, ab);
  // Clamping t keeps the nearest point on the segment; a segment of zero length falls back to a.
  float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).Length();
}

bool BoxCircle(const WorldShape2D& box, const WorldShape2D& circle) {
  // Catches a circle well inside the box, whose edges may all be farther away than its radius.
  if (box.Contains(circle.center)) return true;
  auto c = Corners(box);
  for (int i = 0; i < 4; ++i)
    if (DistanceToSegment(circle.center, c[i], c[(i + 1) % 4]) <= circle.radius) return true;
  return false;
}

}  // namespace

bool WorldShape2D::Contains(Vec2 p) const {
  if (circle) return (p - center).Length() <= radius;
  // Solve p - center = s * axisX + t * axisY.
  float det = axisX.x * axisY.y - axisX.y * axisY.x;
  // A box flattened to a line or a point contains nothing, and the division below is avoided.
  if (std::fabs(det) < 1e-20f) return false;
  Vec2 d = p - center;
  // s and t are in half extents, so the box spans -1 to 1 in both. With axisX (2, 0), axisY (0, 1)
  // and d (1, 0.5), det is 2 and both are 0.5: inside.
  float s = (d.x * axisY.y - d.y * axisY.x) / det;
  float t = (axisX.x * d.y - axisX.y * d.x) / det;
  constexpr float kEdge = 1 + 1e-5f;  // points on the edge count as inside
  return std::fabs(s) <= kEdge && std::fabs(t) <= kEdge;
}

bool WorldShape2D::Overlaps(const WorldShape2D& o) const {
  if (circle && o.circle) return (center - o.center).Length() <= radius + o.radius;
  if (circle) return BoxCircle(o, *this);
  if (o.circle) return BoxCircle(*this, o);
  auto a = Corners(*this), b = Corners(o);
  // For convex quads the edge normals are enough, and opposite edges share one, leaving two per
  // box. One separating axis proves there is no overlap.
  for (Vec2 axis : {Perp(axisX), Perp(axisY), Perp(o.axisX), Perp(o.axisY)})
    if (SeparatedOn(axis, a, b)) return false;
  return true;
}

WorldShape2D Collider2D::worldShape() const {
  Mat4 m = transform().localToWorldMatrix();
  WorldShape2D s;
  s.center = m.MultiplyPoint({offset.x, offset.y, 0}).xy();
  if (shape == Shape::Circle) {
    Vec3 sx = m.MultiplyVector({1, 0, 0}), sy = m.MultiplyVector({0, 1, 0});
    s.circle = true;
    // The circle stays round under uneven scale: radius 0.5 scaled by 2 and 3 becomes 1.5.
    s.radius = radius * std::max(sx.xy().Length(), sy.xy().Length());
  } else {
    s.axisX = m.MultiplyVector({size.x * 0.5f, 0, 0}).xy();
    s.axisY = m.MultiplyVector({0, size.y * 0.5f, 0}).xy();
  }
  return s;
}

void Collider2D::OnEnable() {
  // Called for its effect: it adds the contact check to the world's Physics phase unless already
  // there.
  Physics2D::Of(world());
  Physics2DRaycaster::Of(world());
  AddEnabled(World2DRegistry::Of(world()).colliders2D, this);
}

void Collider2D::OnDisable() { RemoveEnabled(World2DRegistry::Of(world()).colliders2D, this); }

}  // namespace engine
