// Projecting, clipping and sorting the 3D world for one camera.
#include "engine/world3d/World3DPass.h"

#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/Billboard3D.h"
#include "engine/world3d/MeshRenderer3D.h"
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

Rgba8 Shade(Color c, float light) {
  return ToRgba8({c.r * light, c.g * light, c.b * light, c.a});
}

}  // namespace

World3DPass& World3DPass::Of(World& world) {
  if (auto* p = world.Get<World3DPass>()) return *p;
  auto& p = world.Emplace<World3DPass>(world);
  RenderSystem::Of(world).AddWorldPass(&p);
  return p;
}

void World3DPass::EmitPolygon(const CameraView& view, const Vec3* cam, const Vec2* uv, int count, Rgba8 color,
                              const Texture* texture, int layer, float depth) {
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
    return;
  }
  const Vec3* clipped = src;
  const Vec2* clippedUv = srcUv;
  Vec2 screen[kMaxCorners];
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (int i = 0; i < n; ++i) {
    screen[i] = view.LocalToScreen(clipped[i]).xy();
    minX = std::min(minX, screen[i].x), maxX = std::max(maxX, screen[i].x);
    minY = std::min(minY, screen[i].y), maxY = std::max(maxY, screen[i].y);
  }
  const Rect& vp = view.pixelRect;
  if (maxX < vp.x || minX > vp.xMax() || maxY < vp.y || minY > vp.yMax()) {
    ++stats_.culled;
    return;
  }
  const uint32_t begin = uint32_t(scratch_.size());
  // A fan of quads (the last may be a triangle with its fourth corner doubled).
  for (int i = 1; i + 1 < n; i += 2) {
    DrawItem& q = scratch_.emplace_back();
    q.texture = texture;
    q.color = color;
    const int idx[4] = {0, i, i + 1, std::min(i + 2, n - 1)};
    for (int k = 0; k < 4; ++k) q.v[k] = {screen[idx[k]].x, screen[idx[k]].y, clippedUv[idx[k]].x, clippedUv[idx[k]].y};
  }
  prims_.push_back({layer, depth, seq_++, begin, uint32_t(scratch_.size())});
}

void World3DPass::Collect(Camera& camera, const CameraView& view, std::vector<DrawItem>& out) {
  World3DRegistry& reg = World3DRegistry::Of(world_);
  if (stats_.frame != world_.time().frameCount) stats_ = {}, stats_.frame = world_.time().frameCount;
  if (reg.meshes.empty() && reg.billboards.empty()) return;
  scratch_.clear();
  prims_.clear();
  seq_ = 0;
  const uint32_t mask = camera.cullingMask;

  for (MeshRenderer3D* r : reg.meshes) {
    if (!r->mesh || !(mask & (1u << (r->cameraLayer & 31)))) continue;
    const Mat4 m = r->transform().localToWorldMatrix();
    const Texture* texture = r->mesh->texture.get();
    const int layer = int(r->layer);
    for (const MeshFace& f : r->mesh->faces) {
      Vec3 world[4], cam[4];
      float depth = 0;
      for (int i = 0; i < f.count; ++i) {
        world[i] = m.MultiplyPoint(f.v[i]);
        cam[i] = view.WorldToLocal(world[i]);
        depth += cam[i].z;
      }
      depth = depth / float(f.count) + r->depthBias;
      float light = 1;
      if (r->shaded) {
        Vec3 n = Vec3::Cross(world[1] - world[0], world[2] - world[0]).Normalized();
        light = kAmbient + (1 - kAmbient) * std::fabs(Vec3::Dot(n, kSun));
      }
      Color c{f.color.r * r->tint.r, f.color.g * r->tint.g, f.color.b * r->tint.b, f.color.a * r->tint.a};
      if (c.a <= 0) continue;
      size_t before = prims_.size();
      EmitPolygon(view, cam, f.uv, f.count, Shade(c, light), texture, layer, depth);
      stats_.faces += prims_.size() > before;
    }
  }

  for (Billboard3D* b : reg.billboards) {
    if (!b->sprite || !(mask & (1u << (b->cameraLayer & 31)))) continue;
    const Vec3 foot = b->transform().position();
    const float depth = view.WorldToLocal(foot).z;
    // A cut-out brushing past the lens would fill the view with a few blurred pixels.
    if (!view.orthographic && depth < kNearestCutOut) {
      ++stats_.culled;
      continue;
    }
    if (b->shadowSize.x > 0 && b->shadowSize.y > 0) {
      // A soft oval on the ground: a darker core over a paler rim, in the grass's hue.
      Vec3 f = b->transform().forward();
      f.y = 0;
      f = f.SqrLength() > 1e-8f ? f.Normalized() : Vec3::Forward();
      const Vec3 side = Vec3::Cross(Vec3::Up(), f);
      for (int ring = 0; ring < 2; ++ring) {
        const float k = ring == 0 ? 1.0f : 0.7f;
        Vec3 cam[kMaxCorners];
        Vec2 uv[kMaxCorners]{};
        constexpr int corners = 12;
        for (int i = 0; i < corners; ++i) {
          float a = float(i) / corners * 2 * kPi;
          Vec3 p = foot + side * (std::cos(a) * b->shadowSize.x * k) + f * (std::sin(a) * b->shadowSize.y * k) +
                   Vec3{0, 0.02f, 0};
          cam[i] = view.WorldToLocal(p);
        }
        EmitPolygon(view, cam, uv, corners, Rgba8{30, 60, 20, uint8_t(ring == 0 ? 45 : 55)}, nullptr,
                    int(DrawLayer3D::Shadow), depth);
      }
    }
    Vec3 corners[4];
    bool mirrored = false;
    if (!b->WorldCorners(view, corners, mirrored)) continue;
    Vec3 cam[4];
    for (int i = 0; i < 4; ++i) cam[i] = view.WorldToLocal(corners[i]);
    const Sprite& s = *b->sprite;
    float u0 = s.u0(), u1 = s.u1();
    if (mirrored) std::swap(u0, u1);
    const Vec2 uv[4] = {{u0, s.v1()}, {u1, s.v1()}, {u1, s.v0()}, {u0, s.v0()}};
    size_t before = prims_.size();
    EmitPolygon(view, cam, uv, 4, ToRgba8(b->color), s.texture().get(), int(DrawLayer3D::Solid), depth);
    stats_.billboards += prims_.size() > before;
  }

  std::sort(prims_.begin(), prims_.end(), [](const Primitive& a, const Primitive& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });
  for (const Primitive& p : prims_) out.insert(out.end(), scratch_.begin() + p.begin, scratch_.begin() + p.end);
}

}  // namespace engine
