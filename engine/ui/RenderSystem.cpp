// The world's render pass: cameras, sprites, particles and canvases into
// one sorted draw list.
#include "engine/ui/RenderSystem.h"

#include "engine/base/Log.h"
#include "engine/base/Portability.h"
#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/world2d/ParticleBurst.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiRegistry.h"
#include "engine/world2d/World2DRegistry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

namespace engine {
namespace {

// An affine 3D transform (3 rows of 4): a transform chain in float, cheaper
// than composing full 4 x 4 matrices for every sprite of every frame.
struct Affine3 {
  float m[3][4];

  static Affine3 Local(const Transform& t) {
    const Quat& q = t.localRotation;
    const Vec3& s = t.localScale;
    const Vec3& p = t.localPosition;
    Affine3 a;
    // With x, y and z all zero there is no rotation, whatever w is, so the products below can be
    // skipped.
    if (q.x == 0 && q.y == 0 && q.z == 0) {
      a = {{{s.x, 0, 0, p.x}, {0, s.y, 0, p.y}, {0, 0, s.z, p.z}}};
      return a;
    }
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length lets a quaternion that is not of unit length still give a
    // pure rotation: (0, 0, 2, 2) has n = 8 and k = 0.25, so zz = wz = 1, a quarter turn about z.
    float k = n > 0 ? 2 / n : 0;
    float xx = q.x * q.x * k, yy = q.y * q.y * k, zz = q.z * q.z * k;
    float xy = q.x * q.y * k, xz = q.x * q.z * k, yz = q.y * q.z * k;
    float wx = q.w * q.x * k, wy = q.w * q.y * k, wz = q.w * q.z * k;
    // Scale multiplies the columns, so it acts before the rotation; the position fills the last
    // column.
    a = {{{(1 - yy - zz) * s.x, (xy - wz) * s.y, (xz + wy) * s.z, p.x},
          {(xy + wz) * s.x, (1 - xx - zz) * s.y, (yz - wx) * s.z, p.y},
          {(xz - wy) * s.x, (yz + wx) * s.y, (1 - xx - yy) * s.z, p.z}}};
    return a;
  }
  // The object's local space to world space.
  static Affine3 World(const Transform& t) {
    Affine3 a = Local(t);
    // Each parent multiplies from the left, so a point passes through its own transform first and
    // the topmost one last.
    for (const Transform* p = t.parent(); p; p = p->parent()) a = Local(*p) * a;
    return a;
  }
  Affine3 operator*(const Affine3& o) const {
    Affine3 r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
      // The unstored fourth row is 0 0 0 1, so only the translation column picks up this matrix's
      // own offset.
      r.m[i][3] += m[i][3];
    }
    return r;
  }
  Vec3 Apply(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3], m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  Vec3 origin() const { return {m[0][3], m[1][3], m[2][3]}; }
};

// World points to screen pixels for one camera. Orthographic views are
// affine, so their rows are precomputed; perspective views divide per point.
struct Projector {
  const CameraView& view;
  float rx[4], ry[4], rz[4];

  explicit Projector(const CameraView& v) : view(v) {
    // The turned world axes are the columns of the world-to-camera rotation; row0 to row2 below
    // regroup them as rows, one for each camera axis.
    Vec3 cx = v.inverse * Vec3{1, 0, 0}, cy = v.inverse * Vec3{0, 1, 0}, cz = v.inverse * Vec3{0, 0, 1};
    const Rect& r = v.pixelRect;
    // Pixels per world unit: a viewport 1080 pixels high with halfHeight 5 gives ky = 108. In
    // perspective the factor is 1 and only the rz row is used, for Depth.
    const float kx = v.orthographic ? 0.5f * r.width / (v.halfHeight * v.aspect) : 1.0f;
    const float ky = v.orthographic ? 0.5f * r.height / v.halfHeight : 1.0f;
    const Vec3 p = v.position;
    float row0[3] = {cx.x, cy.x, cz.x}, row1[3] = {cx.y, cy.y, cz.y}, row2[3] = {cx.z, cy.z, cz.z};
    for (int i = 0; i < 3; ++i) {
      rx[i] = kx * row0[i];
      ry[i] = ky * row1[i];
      rz[i] = row2[i];
    }
    // The constants fold in the camera position, so that point lands in the centre of the viewport
    // and has depth 0.
    rx[3] = r.x + 0.5f * r.width - kx * (row0[0] * p.x + row0[1] * p.y + row0[2] * p.z);
    ry[3] = r.y + 0.5f * r.height - ky * (row1[0] * p.x + row1[1] * p.y + row1[2] * p.z);
    rz[3] = -(row2[0] * p.x + row2[1] * p.y + row2[2] * p.z);
  }
  float Depth(Vec3 w) const { return rz[0] * w.x + rz[1] * w.y + rz[2] * w.z + rz[3]; }
  Vec3 Project(Vec3 w) const {
    if (!view.orthographic) return view.WorldToScreen(w);
    return {rx[0] * w.x + rx[1] * w.y + rx[2] * w.z + rx[3], ry[0] * w.x + ry[1] * w.y + ry[2] * w.z + ry[3], Depth(w)};
  }
  // Orthographic only: the map from an object's local x/y plane to the screen.
  Affine2D Compose(const Affine3& a) const {
    // Column 2 is never asked for, because the corners mapped this way have local z = 0. The
    // constants rx[3] and ry[3] belong to the translation alone.
    auto dot = [&](const float* row, int col) { return row[0] * a.m[0][col] + row[1] * a.m[1][col] + row[2] * a.m[2][col]; };
    return {dot(rx, 0), dot(ry, 0), dot(rx, 1), dot(ry, 1), dot(rx, 3) + rx[3], dot(ry, 3) + ry[3]};
  }
};

// Compares the bounding box only, so a rotated quad near a corner of the viewport may be kept
// without showing. A box that just touches the edge is kept as well.
inline bool OffScreen(const DrawItem& q, const Rect& vp) {
  float minX = q.v[0].x, maxX = minX, minY = q.v[0].y, maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, q.v[i].x);
    maxX = std::max(maxX, q.v[i].x);
    minY = std::min(minY, q.v[i].y);
    maxY = std::max(maxY, q.v[i].y);
  }
  return maxX < vp.x || minX > vp.xMax() || maxY < vp.y || minY > vp.yMax();
}

}  // namespace

RenderSystem& RenderSystem::Of(World& world) {
  if (auto* r = world.Get<RenderSystem>()) return *r;
  return world.Emplace<RenderSystem>(world);
}

RenderSystem::RenderSystem(World& world) : world_(world) {}

// Cameras append to list_ first and the overlay canvases follow, so overlays cover everything. The
// returned reference is to list_, which the next Build refills.
const DrawList& RenderSystem::Build() {
  list_.Reset();
  stats_ = {};
  UiRegistry& reg = UiRegistry::Of(world_);
  for (Camera* cam : Camera::AllCameras(world_)) CollectCamera(*cam);

  overlays_.clear();
  // Canvases with a render camera are left to CollectCamera.
  for (Canvas* c : reg.canvases)
    if (c->isRootCanvas() && c->isShown() && !c->renderCamera()) overlays_.push_back(c);
  // A stable sort keeps canvases of equal layer and order in registry order from frame to frame.
  std::stable_sort(overlays_.begin(), overlays_.end(), [](Canvas* a, Canvas* b) {
    return std::tie(a->sortingLayer, a->sortingOrder) < std::tie(b->sortingLayer, b->sortingOrder);
  });
  for (Canvas* c : overlays_) {
    // Overlays are already in order, so each one is copied straight from scratch_ without sort
    // entries.
    scratch_.clear();
    CollectCanvas(*c);
    list_.items().insert(list_.items().end(), scratch_.begin(), scratch_.end());
  }
  stats_.quads = 0;
  for (auto& item : list_.items()) stats_.quads += item.kind == DrawItem::Kind::Quad;
  texts_.EndFrame();
  return list_;
}

void RenderSystem::CollectCamera(Camera& camera) {
  ++stats_.cameras;
  CameraView view = camera.View();
  // The clear and the world passes go straight into list_, ahead of this camera's sorted entries,
  // and so lie beneath them.
  if (camera.clearFlags == CameraClearFlags::SolidColor) list_.AddClear(camera.backgroundColor, view.pixelRect);
  for (WorldPass* pass : passes_) pass->Collect(camera, view, list_.items());
  // Entries hold index ranges into scratch_, so the two must be cleared together.
  entries_.clear();
  scratch_.clear();
  // Shared by all three kinds of entry, so no two entries of a camera have the same number and
  // ties keep the order of collection.
  int seq = 0;
  CollectSprites(view, camera.cullingMask, seq);
  CollectParticles(view, camera.cullingMask, seq);
  // Group ids: 1.. for the sorting groups (their place in the registry), then the canvases.
  int group = int(World2DRegistry::Of(world_).sortingGroups.size());
  for (Canvas* c : UiRegistry::Of(world_).canvases) {
    if (c->renderCamera() != &camera || !c->isRootCanvas()) continue;
    uint32_t begin = uint32_t(scratch_.size());
    CollectCanvas(*c);
    ++group;
    // The plane distance is negated like a sprite's depth, so that farther canvases sort first and
    // are drawn underneath.
    entries_.push_back(MakeEntry(c->sortingLayer, c->sortingOrder, -c->planeDistance, group, 0, 0, 0, seq++, begin,
                                 uint32_t(scratch_.size())));
  }
  Emit(entries_);
}

void RenderSystem::CollectSprites(const CameraView& view, uint32_t mask, int& seq) {
  World2DRegistry& reg = World2DRegistry::Of(world_);
  Projector proj(view);
  for (SpriteRenderer* sr : reg.sprites) {
    // The low five bits of the layer pick the mask bit: layer 3 is tested against 8.
    if (!sr->sprite || !(mask & (1u << (sr->layer & 31)))) continue;
    const Sprite& s = *sr->sprite;
    Rgba8 color = ToRgba8(sr->color);
    // Skipped before the costlier transform work, and not counted as culled.
    if (color.a == 0) continue;
    const Affine3 m = Affine3::World(sr->transform());
    const Vec2 size = s.worldSize();
    // Corners are relative to the pivot: a sprite 2 units wide with pivot x 0.5 runs from -1 to 1.
    float x0 = -s.pivot().x * size.x, y0 = -s.pivot().y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
    if (sr->flipX) x0 = -x0, x1 = -x1;  // mirrored about the origin, texture edges follow
    if (sr->flipY) y0 = -y0, y1 = -y1;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float us[4] = {s.u0(), s.u1(), s.u1(), s.u0()};
    // The lower corners take v1 and the upper ones v0, as v grows downwards in the texture.
    const float vs[4] = {s.v1(), s.v1(), s.v0(), s.v0()};
    // The whole sprite sorts by the depth of its origin, not of its corners.
    const float depth = proj.Depth(m.origin());
    // The item is built in place and popped again if culled. Nothing else may be appended to
    // scratch_ while q is in use, as growth would invalidate the reference.
    DrawItem& q = scratch_.emplace_back();
    q.texture = s.texture().get();
    q.color = color;
    if (view.orthographic) {
      const Affine2D a = proj.Compose(m);
      for (int i = 0; i < 4; ++i) {
        Vec2 p = a.Apply(corners[i]);
        q.v[i] = {p.x, p.y, us[i], vs[i]};
      }
    } else {
      bool behind = false;
      for (int i = 0; i < 4; ++i) {
        Vec3 p = proj.Project(m.Apply({corners[i].x, corners[i].y, 0}));
        // Quads are not clipped, so one corner in front of the near plane drops the whole sprite.
        behind = behind || p.z < view.nearClip;
        q.v[i] = {p.x, p.y, us[i], vs[i]};
      }
      if (behind) {
        ++stats_.culled;
        scratch_.pop_back();
        continue;
      }
    }
    if (OffScreen(q, view.pixelRect)) {
      ++stats_.culled;
      scratch_.pop_back();
      continue;
    }
    ++stats_.sprites;
    uint32_t begin = uint32_t(scratch_.size() - 1);
    int groupIndex = reg.sortingGroups.empty() ? -1 : reg.SortingGroupIndexOf(*sr->gameObject());
    if (groupIndex >= 0) {
      SortingGroup* g = reg.sortingGroups[groupIndex].second;
      // Members share the group's layer, order, depth and id in the leading keys, which keeps them
      // together; their own layer, order and depth only sort them inside the group. The id is the
      // index plus one because 0 means no group.
      entries_.push_back(MakeEntry(g->sortingLayer, g->sortingOrder, -proj.Depth(Affine3::World(g->transform()).origin()),
                                   groupIndex + 1, sr->sortingLayer,
                                   sr->sortingOrder, -depth, seq++, begin, begin + 1));
    } else {
      entries_.push_back(MakeEntry(sr->sortingLayer, sr->sortingOrder, -depth, 0, 0, 0, 0, seq++, begin, begin + 1));
    }
  }
}

void RenderSystem::CollectParticles(const CameraView& view, uint32_t mask, int& seq) {
  Projector proj(view);
  for (ParticleBurst* pb : World2DRegistry::Of(world_).particles) {
    if (pb->particles().empty() || !(mask & (1u << (pb->layer & 31)))) continue;
    const Texture* tex = pb->sprite ? pb->sprite->texture().get() : nullptr;
    // A burst without a sprite gets a null texture and the full 0 to 1 range.
    const float u0 = pb->sprite ? pb->sprite->u0() : 0, u1 = pb->sprite ? pb->sprite->u1() : 1;
    const float v0 = pb->sprite ? pb->sprite->v0() : 0, v1 = pb->sprite ? pb->sprite->v1() : 1;
    const uint32_t begin = uint32_t(scratch_.size());
    for (const auto& p : pb->particles()) {
      Rgba8 color = ToRgba8(pb->ColorOf(p));
      if (color.a == 0) continue;
      const float h = pb->SizeOf(p) * 0.5f;
      // Half the size is folded into the sine and cosine, so ax and ay reach from the centre to
      // the edges. Size 2 turned by 90 degrees gives ax = (0, 1) and ay = (-1, 0), and the first
      // corner is at the position plus (1, -1).
      const float c = std::cos(p.rotation * kDeg2Rad) * h, s = std::sin(p.rotation * kDeg2Rad) * h;
      const Vec3 ax{c, s, 0}, ay{-s, c, 0};
      const Vec3 w[4] = {p.position - ax - ay, p.position + ax - ay, p.position + ax + ay, p.position - ax + ay};
      const float us[4] = {u0, u1, u1, u0}, vs[4] = {v1, v1, v0, v0};
      DrawItem q;
      q.texture = tex;
      q.color = color;
      bool behind = false;
      for (int i = 0; i < 4; ++i) {
        // Corners go to the projector without the burst's transform, so particle positions are
        // taken as world coordinates.
        Vec3 sp = proj.Project(w[i]);
        behind = behind || (!view.orthographic && sp.z < view.nearClip);
        q.v[i] = {sp.x, sp.y, us[i], vs[i]};
      }
      if (behind || OffScreen(q, view.pixelRect)) {
        ++stats_.culled;
        continue;
      }
      ++stats_.particles;
      scratch_.push_back(q);
    }
    // A burst with no visible particle adds no entry.
    if (scratch_.size() == begin) continue;
    // The burst is one unit sorted at its transform's position; its particles keep their own order
    // within it.
    const float depth = proj.Depth(pb->transform().position());
    entries_.push_back(
        MakeEntry(pb->sortingLayer, pb->sortingOrder, -depth, 0, 0, 0, 0, seq++, begin, uint32_t(scratch_.size())));
  }
}

void RenderSystem::CollectCanvas(Canvas& canvas) {
  ++stats_.canvases;
  nodes_.clear();
  LayoutCanvas(canvas, nodes_);
  stats_.uiElements += int(nodes_.size());
  for (const UiNode& n : nodes_) {
    // Such nodes still count in uiElements, which is the number laid out, not drawn.
    if (!n.graphic || n.group.alpha <= 0) continue;
    UiMesh mesh(scratch_, n.toScreen, n.localRect, n.group.alpha, &texts_);
    n.graphic->OnPopulateMesh(mesh);
  }
}

RenderSystem::Entry RenderSystem::MakeEntry(int layer, int order, float far, int group, int innerLayer, int innerOrder,
                                            float innerFar, int seq, uint32_t begin, uint32_t end) {
  // Shifts the signed range to an unsigned one that sorts alike: -32768 becomes 0, 0 becomes
  // 32768. Values outside the range are clamped and so compare equal at the limit.
  auto u16 = [](int v) { return uint64_t(uint16_t(std::clamp(v, -32768, 32767) + 32768)); };
  auto f32 = [](float f) {  // order-preserving bits of a float
    // Negated zero depths would have other bits than 0, so both zeros are made one.
    uint32_t bits = port::BitCast<uint32_t>(f == 0 ? 0.0f : f);
    // Inverting negatives and setting the top bit of the others makes integer order match float
    // order: -2 gives 3FFFFFFF, -1 gives 407FFFFF and 1 gives BF800000, in hex.
    return uint64_t(bits & 0x80000000u ? ~bits : bits | 0x80000000u);
  };
  // Smaller keys draw first, so callers pass negated distances to get back-to-front order. The
  // group id has 16 bits and must stay below 65536.
  return {u16(layer) << 48 | u16(order) << 32 | f32(far), uint64_t(uint16_t(group)) << 48 | u16(innerLayer) << 32 |
                                                            u16(innerOrder) << 16,
          f32(innerFar) << 32 | uint32_t(seq), begin, end};
}

void RenderSystem::Emit(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.k1 != b.k1) return a.k1 < b.k1;
    if (a.k2 != b.k2) return a.k2 < b.k2;
    // The sequence number in k3 settles every tie, so the result is fixed although std::sort is
    // not stable.
    return a.k3 < b.k3;
  });
  auto& items = list_.items();
  for (const Entry& e : entries) items.insert(items.end(), scratch_.begin() + e.begin, scratch_.begin() + e.end);
}

void RenderSystem::AddWorldPass(WorldPass* pass) {
  // Adding a pass twice keeps its first place and calls it once for each camera.
  if (std::find(passes_.begin(), passes_.end(), pass) == passes_.end()) passes_.push_back(pass);
}

void RenderSystem::RemoveWorldPass(WorldPass* pass) { std::erase(passes_, pass); }

void RenderSystem::Render(Renderer& renderer) {
  Build();
  renderer.Clear(Color::Black());
  renderer.Draw(list_);
  renderer.EndFrame();
}

Renderer* RenderSystem::offscreen() {
  const DeviceProfile& d = world_.device();
  // Remade when the device size changes; after a failed creation the next call tries again.
  if (!offscreen_ || offscreen_->width() != d.width || offscreen_->height() != d.height)
    offscreen_ = CreateOffscreenRenderer(d.width, d.height);
  return offscreen_.get();
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
  Renderer* r = offscreen();
  if (!r) {
    Log::Warning("render: no off-screen renderer for " + file.string());
    return false;
  }
  // This rebuilds the draw list, so drawList() and stats() then describe the screenshot's frame.
  Render(*r);
  return r->SaveScreenshot(file);
}

}  // namespace engine
