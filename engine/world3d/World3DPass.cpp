// Projecting, clipping and sorting the 3D world for one camera.
#include "engine/world3d/World3DPass.h"

#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/CameraBrain.h"
#include "engine/world3d/ExtrudedPicture3D.h"
#include "engine/world3d/MeshRenderer3D.h"
#include "engine/world3d/SoftShadow.h"
#include "engine/world3d/VirtualCamera.h"
#include "engine/world3d/World3DRegistry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

const Vec3 kSun = Vec3{0.35f, 1.0f, -0.45f}.Normalized();
constexpr int kMaxCorners = 16;
// Faces are cut this many half-views out from the centre of the view.
constexpr float kSideMargin = 1.5f;
// Perspective views leave out cut-outs standing nearer than this (world units).
constexpr float kNearestCutOut = 1.5f;
// How far above what they lie on shadows are drawn (world units).
constexpr float kShadowLift = 0.02f;
// A body's walls are a shade darker than its pictured sides, so its edges show.
constexpr float kWallShade = 0.94f;
// The pictured sides are cut into strips so that perspective bends them little.
constexpr int kSideStrips = 6, kSideRows = 2;
// A body's picture shrunk to this about its middle is what must never be covered.
constexpr float kSightCore = 0.6f;

Rgba8 Shade(Color c, float light) {
  return ToRgba8({c.r * light, c.g * light, c.b * light, c.a});
}

float Light(Vec3 worldNormal) {
  return World3DPass::kAmbient + (1 - World3DPass::kAmbient) * std::fabs(Vec3::Dot(worldNormal.Normalized(), kSun));
}

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// One wall of a body in its own space: the outline from a to b in (z, y),
// extruded from x0 to x1.
struct BodyWall {
  Vec2 a, b;
  float x0, x1;
  Vec3 normal;
  Color color;
};

// The order (farthest first) in which the walls must be drawn for an eye at
// `eye` (body space), or looking along `direction` when `parallel`. Every
// wall spans x alike or lies within that span, so a wall can hide another
// only if, in the (z, y) plane seen from the eye's (z, y), it lies before
// the other on some ray: those pairs are ordered and the rest kept by
// distance from the eye.
void OrderWalls(const std::vector<BodyWall>& walls, Vec3 eye, bool parallel, Vec3 direction, Vec2 lo, Vec2 hi,
                std::vector<int>& order) {
  const size_t n = walls.size();
  order.clear();
  std::vector<float> distance(n);
  for (size_t i = 0; i < n; ++i) {
    const BodyWall& w = walls[i];
    const Vec3 mid{(w.x0 + w.x1) * 0.5f, (w.a.y + w.b.y) * 0.5f, (w.a.x + w.b.x) * 0.5f};
    distance[i] = parallel ? Vec3::Dot(mid, direction) : (mid - eye).Length();
  }
  auto byDistance = [&](int a, int b) {
    return distance[size_t(a)] > distance[size_t(b)] || (distance[size_t(a)] == distance[size_t(b)] && a < b);
  };
  for (size_t i = 0; i < n; ++i) order.push_back(int(i));
  // Rays in the (z, y) plane: from the eye's (z, y), or all along one direction.
  const Vec2 e{eye.z, eye.y};
  Vec2 ref = parallel ? Vec2{direction.z, direction.y} : (lo + hi) * 0.5f - e;
  const bool eyeInside = !parallel && e.x > lo.x - 1e-3f && e.x < hi.x + 1e-3f && e.y > lo.y - 1e-3f && e.y < hi.y + 1e-3f;
  if (eyeInside || ref.Length() < 1e-4f) {
    // Seen from within the outline's box or straight from the side: the
    // pictured side covers the walls, whatever their order.
    std::sort(order.begin(), order.end(), byDistance);
    return;
  }
  ref = ref / ref.Length();
  const Vec2 perp{-ref.y, ref.x};
  // Where a point lies across the rays: an angle from the eye, or a distance across.
  auto across = [&](Vec2 p) {
    const Vec2 v = p - e;
    const float x = v.x * perp.x + v.y * perp.y, y = v.x * ref.x + v.y * ref.y;
    return parallel ? x : std::atan2(x, y);
  };
  // Distance along the ray at `s` to wall i (negative: it misses).
  auto along = [&](size_t i, float s) {
    const Vec2 a = walls[i].a, d = walls[i].b - walls[i].a;
    if (parallel) {
      const float den = d.x * perp.x + d.y * perp.y;
      if (std::fabs(den) < 1e-9f) return std::min((a - e).x * ref.x + (a - e).y * ref.y, (walls[i].b - e).x * ref.x + (walls[i].b - e).y * ref.y);
      const Vec2 p = a + d * ((s - ((a - e).x * perp.x + (a - e).y * perp.y)) / den);
      return (p - e).x * ref.x + (p - e).y * ref.y;
    }
    const Vec2 r = ref * std::cos(s) + perp * std::sin(s);
    const float den = Cross2(r, d);
    return std::fabs(den) < 1e-9f ? -1.0f : Cross2(a - e, d) / den;
  };
  std::vector<float> from(n), to(n);
  float spanLo = 1e30f, spanHi = -1e30f;
  for (size_t i = 0; i < n; ++i) {
    const float ta = across(walls[i].a), tb = across(walls[i].b);
    from[i] = std::min(ta, tb), to[i] = std::max(ta, tb);
    spanLo = std::min(spanLo, from[i]), spanHi = std::max(spanHi, to[i]);
  }
  const float touch = (spanHi - spanLo) * 1e-4f;  // overlaps narrower than this are shared corners
  std::vector<int> byStart(order);
  std::sort(byStart.begin(), byStart.end(), [&](int a, int b) { return from[size_t(a)] < from[size_t(b)]; });
  std::vector<std::vector<int>> after(n);  // after[i]: walls drawn after i
  std::vector<int> before(n, 0);           // walls still to draw before i
  for (size_t p = 0; p < n; ++p) {
    const size_t i = size_t(byStart[p]);
    for (size_t q = p + 1; q < n; ++q) {
      const size_t j = size_t(byStart[q]);
      if (from[j] >= to[i]) break;
      const float a = std::max(from[i], from[j]), b = std::min(to[i], to[j]);
      if (b - a <= touch) continue;
      const float s = (a + b) * 0.5f;
      const float di = along(i, s), dj = along(j, s);
      if (!parallel && (di < 0 || dj < 0)) continue;
      size_t farther;
      if (std::fabs(di - dj) < 1e-4f * std::max(std::fabs(di), 1.0f)) {
        // The same outline extruded at both sides: the side away from the eye first.
        const float ci = std::fabs((walls[i].x0 + walls[i].x1) * 0.5f - eye.x);
        const float cj = std::fabs((walls[j].x0 + walls[j].x1) * 0.5f - eye.x);
        if (std::fabs(ci - cj) < 1e-6f) continue;
        farther = ci > cj ? i : j;
      } else {
        farther = di > dj ? i : j;
      }
      const size_t nearer = farther == i ? j : i;
      after[farther].push_back(int(nearer));
      ++before[nearer];
    }
  }
  // Kahn's order, the farthest of the free walls first; a cycle (rounding)
  // is broken at its farthest wall.
  order.clear();
  std::vector<bool> done(n, false);
  std::vector<int> free;
  for (size_t i = 0; i < n; ++i)
    if (before[i] == 0) free.push_back(int(i));
  while (order.size() < n) {
    int pick = -1;
    if (!free.empty()) {
      auto it = std::min_element(free.begin(), free.end(), byDistance);
      pick = *it;
      free.erase(it);
    } else {
      for (size_t i = 0; i < n; ++i)
        if (!done[i] && (pick < 0 || byDistance(int(i), pick))) pick = int(i);
    }
    if (done[size_t(pick)]) continue;
    done[size_t(pick)] = true;
    order.push_back(pick);
    for (int k : after[size_t(pick)])
      if (--before[size_t(k)] == 0 && !done[size_t(k)]) free.push_back(k);
  }
}

// Screen corners of a quad, and their box.
struct ScreenQuad {
  Vec2 v[4];
  Vec2 lo, hi;
};
ScreenQuad ToScreenQuad(const DrawItem& item, Vec2 centre = {}, float scale = 1) {
  ScreenQuad q;
  q.lo = {1e30f, 1e30f}, q.hi = {-1e30f, -1e30f};
  for (int k = 0; k < 4; ++k) {
    q.v[k] = centre + (Vec2{item.v[k].x, item.v[k].y} - centre) * scale;
    q.lo = {std::min(q.lo.x, q.v[k].x), std::min(q.lo.y, q.v[k].y)};
    q.hi = {std::max(q.hi.x, q.v[k].x), std::max(q.hi.y, q.v[k].y)};
  }
  return q;
}

// Whether two convex quads (either winding, a triangle's corner doubled) overlap.
bool Overlap(const ScreenQuad& a, const ScreenQuad& b) {
  if (a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y) return false;
  for (const ScreenQuad* q : {&a, &b})
    for (int k = 0; k < 4; ++k) {
      const Vec2 e = q->v[(k + 1) % 4] - q->v[k];
      const Vec2 axis{-e.y, e.x};
      if (axis.x * axis.x + axis.y * axis.y < 1e-12f) continue;
      float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
      for (int i = 0; i < 4; ++i) {
        const float sa = a.v[i].x * axis.x + a.v[i].y * axis.y, sb = b.v[i].x * axis.x + b.v[i].y * axis.y;
        aMin = std::min(aMin, sa), aMax = std::max(aMax, sa), bMin = std::min(bMin, sb), bMax = std::max(bMax, sb);
      }
      if (aMax < bMin || bMax < aMin) return false;
    }
  return true;
}

}  // namespace

World3DPass& World3DPass::Of(World& world) {
  if (auto* p = world.Get<World3DPass>()) return *p;
  auto& p = world.Emplace<World3DPass>(world);
  RenderSystem::Of(world).AddWorldPass(&p);
  return p;
}

bool World3DPass::EmitPolygon(const CameraView& view, const Vec3* cam, const Vec2* uv, int count, Rgba8 color,
                              const Texture* texture, bool cullBack) {
  // Sutherland-Hodgman against the near plane and, a little outside the
  // view, the four sides: far-off corners of big faces would otherwise
  // project to huge screen coordinates.
  const float nearZ = std::max(view.nearClip, 1e-3f);
  const float sx = view.halfHeight * view.aspect * kSideMargin, sy = view.halfHeight * kSideMargin;
  const bool ortho = view.orthographic;
  // Signed distance inside plane k (>= 0 inside).
  auto inside = [&](int k, Vec3 p) {
    switch (k) {
      case 0: return p.z - nearZ;
      case 1: return (ortho ? sx : p.z * sx) - p.x;
      case 2: return p.x + (ortho ? sx : p.z * sx);
      case 3: return (ortho ? sy : p.z * sy) - p.y;
      default: return p.y + (ortho ? sy : p.z * sy);
    }
  };
  Vec3 bufA[kMaxCorners], bufB[kMaxCorners];
  Vec2 uvA[kMaxCorners], uvB[kMaxCorners];
  int n = std::min(count, kMaxCorners);
  for (int i = 0; i < n; ++i) bufA[i] = cam[i], uvA[i] = uv[i];
  Vec3* src = bufA;
  Vec2* srcUv = uvA;
  Vec3* dst = bufB;
  Vec2* dstUv = uvB;
  for (int k = 0; k < 5 && n >= 3; ++k) {
    int m = 0;
    for (int i = 0; i < n && m < kMaxCorners - 1; ++i) {
      const Vec3 a = src[i], b = src[(i + 1) % n];
      const float da = inside(k, a), db = inside(k, b);
      if (da >= 0) dst[m] = a, dstUv[m] = srcUv[i], ++m;
      if ((da >= 0) != (db >= 0)) {
        const float t = da / (da - db);
        dst[m] = Vec3::Lerp(a, b, t);
        dstUv[m] = Vec2::Lerp(srcUv[i], srcUv[(i + 1) % n], t);
        ++m;
      }
    }
    n = m;
    std::swap(src, dst);
    std::swap(srcUv, dstUv);
  }
  if (n < 3) {
    ++stats_.culled;
    return false;
  }
  const Vec3* clipped = src;
  const Vec2* clippedUv = srcUv;
  Vec2 screen[kMaxCorners];
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  float area = 0;
  for (int i = 0; i < n; ++i) {
    screen[i] = view.LocalToScreen(clipped[i]).xy();
    minX = std::min(minX, screen[i].x), maxX = std::max(maxX, screen[i].x);
    minY = std::min(minY, screen[i].y), maxY = std::max(maxY, screen[i].y);
  }
  if (cullBack) {
    for (int i = 0; i < n; ++i) area += Cross2(screen[i], screen[(i + 1) % n]);
    if (area <= 0) return false;  // its back is to the camera
  }
  const Rect& vp = view.pixelRect;
  if (maxX < vp.x || minX > vp.xMax() || maxY < vp.y || minY > vp.yMax()) {
    ++stats_.culled;
    return false;
  }
  // A fan of quads (the last may be a triangle with its fourth corner doubled).
  for (int i = 1; i + 1 < n; i += 2) {
    DrawItem& q = scratch_.emplace_back();
    q.texture = texture;
    q.color = color;
    const int idx[4] = {0, i, i + 1, std::min(i + 2, n - 1)};
    for (int k = 0; k < 4; ++k) q.v[k] = {screen[idx[k]].x, screen[idx[k]].y, clippedUv[idx[k]].x, clippedUv[idx[k]].y};
  }
  return true;
}

void World3DPass::AddPrimitive(int layer, float depth, uint32_t begin, int owner) {
  if (uint32_t(scratch_.size()) == begin) return;
  prims_.push_back({layer, depth, seq_++, begin, uint32_t(scratch_.size()), owner});
}

int World3DPass::AddFader(float* fade, double* inWayAt) {
  faders_.push_back({fade, inWayAt, false});
  return int(faders_.size()) - 1;
}

void World3DPass::CollectMesh(MeshRenderer3D& r, const CameraView& view) {
  const Mat4 m = r.transform().localToWorldMatrix();
  const Texture* texture = r.mesh->texture.get();
  const int layer = int(r.layer);
  const int owner = r.fadeWhenInWay ? AddFader(&r.fade_, &r.inWayAt_) : -1;
  const uint32_t unitBegin = uint32_t(scratch_.size());
  Vec3 centre{};
  int corners = 0;
  for (const MeshFace& f : r.mesh->faces) {
    Vec3 world[4], cam[4];
    float depth = 0;
    for (int i = 0; i < f.count; ++i) {
      world[i] = m.MultiplyPoint(f.v[i]);
      cam[i] = view.WorldToLocal(world[i]);
      depth += cam[i].z;
      centre += cam[i];
    }
    corners += f.count;
    depth = depth / float(f.count) + r.depthBias;
    float light = 1;
    if (r.shaded) light = Light(Vec3::Cross(world[1] - world[0], world[2] - world[0]));
    Color c{f.color.r * r.tint.r, f.color.g * r.tint.g, f.color.b * r.tint.b, f.color.a * r.tint.a};
    if (c.a <= 0) continue;
    const uint32_t begin = uint32_t(scratch_.size());
    if (!EmitPolygon(view, cam, f.uv, f.count, Shade(c, light), texture, r.cullBackFaces)) continue;
    ++stats_.faces;
    if (!r.drawAsOne) AddPrimitive(layer, depth, begin, owner);
  }
  if (r.drawAsOne && corners > 0) AddPrimitive(layer, centre.z / float(corners) + r.depthBias, unitBegin, owner);
}

void World3DPass::EmitShadow(const CameraView& view, Vec3 centre, Vec3 across, Vec3 along, ShadowShape shape) {
  const Vec3 world[4] = {centre - across - along, centre + across - along, centre + across + along,
                         centre - across + along};
  Vec3 cam[4];
  for (int i = 0; i < 4; ++i) cam[i] = view.WorldToLocal(world[i]);
  const Rect r = SoftShadowRegion(shape);
  const Vec2 uv[4] = {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
  EmitPolygon(view, cam, uv, 4, Rgba8{255, 255, 255, 255}, SoftShadowTexture(world_).get());
}

void World3DPass::CollectBillboard(Billboard3D& b, const CameraView& view) {
  const Vec3 foot = b.transform().position();
  const float depth = view.WorldToLocal(foot).z;
  // A cut-out brushing past the lens would fill the view with a few blurred pixels.
  if (!view.orthographic && depth < kNearestCutOut) {
    ++stats_.culled;
    return;
  }
  if (b.shadowSize.x > 0 && b.shadowSize.y > 0) {
    Vec3 f = b.transform().forward();
    f.y = 0;
    f = f.SqrLength() > 1e-8f ? f.Normalized() : Vec3::Forward();
    const Vec3 side = Vec3::Cross(Vec3::Up(), f);
    const uint32_t begin = uint32_t(scratch_.size());
    EmitShadow(view, foot + Vec3{0, kShadowLift, 0}, side * b.shadowSize.x, f * b.shadowSize.y,
               ShadowShape::Round);
    AddPrimitive(int(DrawLayer3D::Shadow), depth, begin, -1);
  }
  Vec3 corners[4];
  bool mirrored = false;
  if (!b.WorldCorners(view, corners, mirrored)) return;
  Vec3 cam[4];
  for (int i = 0; i < 4; ++i) cam[i] = view.WorldToLocal(corners[i]);
  const Sprite& s = *b.sprite;
  float u0 = s.u0(), u1 = s.u1();
  if (mirrored) std::swap(u0, u1);
  const Vec2 uv[4] = {{u0, s.v1()}, {u1, s.v1()}, {u1, s.v0()}, {u0, s.v0()}};
  const uint32_t begin = uint32_t(scratch_.size());
  if (!EmitPolygon(view, cam, uv, 4, ToRgba8(b.color), s.texture().get())) return;
  ++stats_.billboards;
  AddPrimitive(int(DrawLayer3D::Solid), depth, begin, b.fadeWhenInWay ? AddFader(&b.fade_, &b.inWayAt_) : -1);
}

void World3DPass::CollectBody(ExtrudedPicture3D& b, const CameraView& view, bool mayKeepInSight) {
  const PictureExtrusion* shape = b.shape();
  if (!shape || !b.sprite || b.color.a <= 0) return;
  const Mat4 m = b.transform().localToWorldMatrix();
  const float L = b.length(), h = b.height, halfW = b.width * 0.5f, rim = std::min(b.rimDepth, halfW);
  // The eye in the body's space; an orthographic view's from far along its axis.
  const Vec3 viewForward = view.rotation * Vec3::Forward();
  const Mat4 toLocal = m.Inverse();
  const Vec3 eye = toLocal.MultiplyPoint(view.orthographic ? view.position - viewForward * 1e4f : view.position);
  const Vec3 lookLocal = toLocal.MultiplyVector(viewForward).Normalized();
  const Vec3 footWorld = m.MultiplyPoint({0, 0, 0});
  float depth = view.WorldToLocal(m.MultiplyPoint(b.localCenter())).z;
  const bool standing = footWorld.y > kGroundLevel;
  if (standing) depth -= kStandingBias;

  if (b.shadowSize.x > 0 && b.shadowSize.y > 0) {
    const uint32_t begin = uint32_t(scratch_.size());
    EmitShadow(view, m.MultiplyPoint({0, kShadowLift, 0}), m.MultiplyVector({b.shadowSize.x, 0, 0}),
               m.MultiplyVector({0, 0, b.shadowSize.y}), ShadowShape::Box);
    // On a raised road the shadow must come after the road, just before the body.
    if (standing) AddPrimitive(int(DrawLayer3D::Solid), depth + 0.1f, begin, -1);
    else AddPrimitive(int(DrawLayer3D::MovingShadow), depth, begin, -1);
  }

  // The walls that face the eye, the rims at both sides.
  static thread_local std::vector<BodyWall> walls;
  static thread_local std::vector<int> order;
  walls.clear();
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (const PictureExtrusion::Wall& w : shape->walls) {
    const Vec2 a{(w.a.x - 0.5f) * L, w.a.y * L}, b2{(w.b.x - 0.5f) * L, w.b.y * L};  // (z, y)
    lo = {std::min({lo.x, a.x, b2.x}), std::min({lo.y, a.y, b2.y})};
    hi = {std::max({hi.x, a.x, b2.x}), std::max({hi.y, a.y, b2.y})};
    const Vec2 d = b2 - a;
    const Vec3 normal{0, -d.x, d.y};  // outward: the opaque side is on the wall's left
    const Vec3 mid{0, (a.y + b2.y) * 0.5f, (a.x + b2.x) * 0.5f};
    if (Vec3::Dot(normal, eye - mid) <= 0) continue;
    const Color c = w.color * b.color;
    if (w.rim) {
      walls.push_back({a, b2, halfW - rim, halfW, normal, c});
      walls.push_back({a, b2, -halfW, -halfW + rim, normal, c});
    } else {
      walls.push_back({a, b2, -halfW, halfW, normal, c});
    }
  }
  OrderWalls(walls, eye, view.orthographic, lookLocal, lo, hi, order);

  const uint32_t begin = uint32_t(scratch_.size());
  for (int i : order) {
    const BodyWall& w = walls[size_t(i)];
    const Vec3 local[4] = {{w.x0, w.a.y, w.a.x}, {w.x1, w.a.y, w.a.x}, {w.x1, w.b.y, w.b.x}, {w.x0, w.b.y, w.b.x}};
    Vec3 cam[4];
    for (int k = 0; k < 4; ++k) cam[k] = view.WorldToLocal(m.MultiplyPoint(local[k]));
    const Vec2 uv[4]{};
    if (EmitPolygon(view, cam, uv, 4, Shade(w.color, Light(m.MultiplyVector(w.normal)) * kWallShade), nullptr)) ++stats_.faces;
  }
  // The pictured side facing the eye, drawn last: its plane has the rest behind it.
  if (std::fabs(eye.x) > halfW) {
    const float x = eye.x > 0 ? halfW : -halfW;
    const Sprite& s = *b.sprite;
    const Rgba8 tint = ToRgba8(b.color);
    for (int gi = 0; gi < kSideStrips; ++gi)
      for (int gj = 0; gj < kSideRows; ++gj) {
        const float z0 = L * (float(gi) / kSideStrips - 0.5f), z1 = L * (float(gi + 1) / kSideStrips - 0.5f);
        const float y0 = h * float(gj) / kSideRows, y1 = h * float(gj + 1) / kSideRows;
        auto u = [&](float z) { return s.u0() + (z / L + 0.5f) * (s.u1() - s.u0()); };
        auto v = [&](float y) { return s.v1() - (y / h) * (s.v1() - s.v0()); };
        const Vec3 local[4] = {{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
        const Vec2 uv[4] = {{u(z0), v(y0)}, {u(z1), v(y0)}, {u(z1), v(y1)}, {u(z0), v(y1)}};
        Vec3 cam[4];
        for (int k = 0; k < 4; ++k) cam[k] = view.WorldToLocal(m.MultiplyPoint(local[k]));
        EmitPolygon(view, cam, uv, 4, tint, s.texture().get());
      }
  }
  if (uint32_t(scratch_.size()) == begin) return;
  ++stats_.bodies;
  AddPrimitive(int(DrawLayer3D::Solid), depth, begin, -1);
  if (b.keepInSight && mayKeepInSight) keptInSight_.push_back(prims_.size() - 1);
}

void World3DPass::FadeWhatIsInWay() {
  std::vector<ScreenQuad> core;
  for (size_t k : keptInSight_) {
    const Primitive& body = prims_[k];
    // The body's own quads drawn smaller about its middle: what covers only
    // its rim (a parapet at its wheels) may stay.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (uint32_t i = body.begin; i < body.end; ++i)
      for (const DrawVertex& v : scratch_[i].v)
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    const Vec2 centre = (lo + hi) * 0.5f;
    core.clear();
    ScreenQuad all{{}, {1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (uint32_t i = body.begin; i < body.end; ++i) {
      core.push_back(ToScreenQuad(scratch_[i], centre, kSightCore));
      all.lo = {std::min(all.lo.x, core.back().lo.x), std::min(all.lo.y, core.back().lo.y)};
      all.hi = {std::max(all.hi.x, core.back().hi.x), std::max(all.hi.y, core.back().hi.y)};
    }
    for (const Primitive& p : prims_) {
      if (p.owner < 0 || faders_[size_t(p.owner)].inWay) continue;
      const bool after = p.layer > body.layer ||
                         (p.layer == body.layer && (p.depth < body.depth || (p.depth == body.depth && p.seq > body.seq)));
      if (!after) continue;
      for (uint32_t i = p.begin; i < p.end && !faders_[size_t(p.owner)].inWay; ++i) {
        const ScreenQuad q = ToScreenQuad(scratch_[i]);
        if (q.hi.x < all.lo.x || all.hi.x < q.lo.x || q.hi.y < all.lo.y || all.hi.y < q.lo.y) continue;
        for (const ScreenQuad& c : core)
          if (Overlap(q, c)) {
            faders_[size_t(p.owner)].inWay = true;
            break;
          }
      }
    }
  }
  // Faded at once, back over kFadeBackSeconds of game time since it last
  // was in the way (however many frames were drawn meanwhile).
  const double now = world_.time().time;
  for (Fader& f : faders_) {
    if (f.inWay) *f.inWayAt = now, ++stats_.inWay;
    const float since = float(now - *f.inWayAt) / kFadeBackSeconds;
    *f.fade = kInWayAlpha + (1 - kInWayAlpha) * std::clamp(since, 0.0f, 1.0f);
  }
  for (const Primitive& p : prims_) {
    if (p.owner < 0) continue;
    const float fade = *faders_[size_t(p.owner)].fade;
    if (fade >= 1) continue;
    for (uint32_t i = p.begin; i < p.end; ++i) scratch_[i].color.a = uint8_t(std::lround(scratch_[i].color.a * fade));
  }
}

void World3DPass::Collect(Camera& camera, const CameraView& view, std::vector<DrawItem>& out) {
  World3DRegistry& reg = World3DRegistry::Of(world_);
  if (stats_.frame != world_.time().frameCount) stats_ = {}, stats_.frame = world_.time().frameCount;
  if (reg.meshes.empty() && reg.billboards.empty() && reg.bodies.empty()) return;
  scratch_.clear();
  prims_.clear();
  faders_.clear();
  keptInSight_.clear();
  seq_ = 0;
  const uint32_t mask = camera.cullingMask;
  auto shows = [mask](int cameraLayer) { return (mask & (1u << (cameraLayer & 31))) != 0; };

  for (MeshRenderer3D* r : reg.meshes)
    if (r->mesh && shows(r->cameraLayer)) CollectMesh(*r, view);
  for (Billboard3D* b : reg.billboards)
    if (b->sprite && shows(b->cameraLayer)) CollectBillboard(*b, view);
  // A camera of the rig keeps in sight what its live virtual camera follows;
  // any other camera every body that asks to be kept in sight.
  const GameObject* followed = nullptr;
  if (auto* brain = camera.GetComponent<CameraBrain>())
    if (VirtualCamera* live = brain->liveCamera()) followed = live->follow();
  for (ExtrudedPicture3D* b : reg.bodies)
    if (shows(b->cameraLayer)) CollectBody(*b, view, !followed || b->gameObject() == followed);
  FadeWhatIsInWay();

  std::sort(prims_.begin(), prims_.end(), [](const Primitive& a, const Primitive& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });
  for (const Primitive& p : prims_) out.insert(out.end(), scratch_.begin() + p.begin, scratch_.begin() + p.end);
}

}  // namespace engine
