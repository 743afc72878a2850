// Tracing a picture's outline (marching squares over a coarse grid of its
// alpha, the loops simplified) and colouring the walls along it.
#include "engine/world3d/ExtrudedPicture3D.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world3d/World3DPass.h"
#include "engine/world3d/World3DRegistry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

constexpr float kInside = 0.5f;  // alpha (0..1) at the outline

// Inward from the outline, widths of the picture: past the figures' ink
// stroke (about 1.7 % of their width) into the fill.
constexpr float kSampleDepths[] = {0.022f, 0.03f, 0.04f};
// Close to the outline, where thin parts (a boom, a ladder) still have ink.
constexpr float kInkDepth = 0.006f;
constexpr float kInkLuminance = 0.2f;

float Luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

class Tracer {
public:
  Tracer(const Bitmap& pixels, Rect region, int columns) : pixels_(pixels), region_(region) {
    cols_ = std::max(4, columns);
    cell_ = region.width / float(cols_);
    rows_ = std::max(4, int(std::lround(region.height / cell_)));
    cellY_ = region.height / float(rows_);
    // Corner samples, padded with one transparent ring so every loop closes.
    w_ = cols_ + 3;
    h_ = rows_ + 3;
    values_.assign(size_t(w_) * size_t(h_), 0.0f);
    for (int j = 0; j <= rows_; ++j)
      for (int i = 0; i <= cols_; ++i) values_[Index(i + 1, j + 1)] = AlphaAround(i, j);
  }

  // Closed loops of points in picture widths (x right, y up), the opaque
  // part on the left.
  std::vector<std::vector<Vec2>> Loops() {
    // Each crossing point is named by its grid edge; a segment runs from
    // one edge's point to another's, and each point starts one segment.
    std::unordered_map<long long, long long> next;
    std::unordered_map<long long, Vec2> points;
    for (int J = 0; J + 1 < h_; ++J)
      for (int I = 0; I + 1 < w_; ++I) Cell(I, J, next, points);
    std::vector<std::vector<Vec2>> loops;
    std::map<long long, long long> ordered(next.begin(), next.end());  // a fixed walk order
    while (!ordered.empty()) {
      const long long start = ordered.begin()->first;
      std::vector<Vec2> loop;
      long long at = start;
      while (true) {
        auto it = ordered.find(at);
        if (it == ordered.end()) break;
        loop.push_back(points[at]);
        at = it->second;
        ordered.erase(it);
        if (at == start) break;
      }
      if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
    return loops;
  }

  float cellWidth() const { return 1.0f / float(cols_); }  // in picture widths

private:
  size_t Index(int I, int J) const { return size_t(J) * size_t(w_) + size_t(I); }
  float Value(int I, int J) const { return values_[Index(I, J)]; }

  // Mean alpha of the pixels within half a cell of grid corner (i, j),
  // j counted up from the region's bottom.
  float AlphaAround(int i, int j) const {
    const float cx = region_.x + float(i) * cell_, cy = region_.y + region_.height - float(j) * cellY_;
    const int x0 = std::max(int(std::floor(cx - cell_ * 0.5f)), int(region_.x));
    const int x1 = std::min({int(std::ceil(cx + cell_ * 0.5f)), int(region_.xMax()), pixels_.width});
    const int y0 = std::max(int(std::floor(cy - cellY_ * 0.5f)), int(region_.y));
    const int y1 = std::min({int(std::ceil(cy + cellY_ * 0.5f)), int(region_.yMax()), pixels_.height});
    int sum = 0, n = 0;
    for (int y = std::max(y0, 0); y < y1; ++y) {
      const Rgba8* row = pixels_.Row(y);
      for (int x = std::max(x0, 0); x < x1; ++x) sum += row[x].a, ++n;
    }
    return n ? float(sum) / (255.0f * float(n)) : 0.0f;
  }

  // Grid corner (I, J) of the padded grid in picture widths.
  Vec2 Corner(int I, int J) const {
    return {float(I - 1) / float(cols_), float(J - 1) * cellY_ / region_.width};
  }
  // Edge ids: horizontal edges from corner (I, J) to (I + 1, J), vertical
  // ones from (I, J) to (I, J + 1).
  long long HEdge(int I, int J) const { return (static_cast<long long>(J) * w_ + I) * 2; }
  long long VEdge(int I, int J) const { return (static_cast<long long>(J) * w_ + I) * 2 + 1; }

  void Cell(int I, int J, std::unordered_map<long long, long long>& next, std::unordered_map<long long, Vec2>& points) {
    // Corners counter-clockwise from the bottom left; edge k runs from corner k to k + 1.
    const int ci[4] = {I, I + 1, I + 1, I}, cj[4] = {J, J, J + 1, J + 1};
    float v[4];
    bool in[4];
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
      v[k] = Value(ci[k], cj[k]);
      in[k] = v[k] > kInside;
      mask |= int(in[k]) << k;
    }
    if (mask == 0 || mask == 15) return;
    const long long edge[4] = {HEdge(I, J), VEdge(I + 1, J), HEdge(I, J + 1), VEdge(I, J)};
    auto crossing = [&](int k) {
      const int a = k, b = (k + 1) % 4;
      const float t = (kInside - v[a]) / (v[b] - v[a]);
      return Vec2::Lerp(Corner(ci[a], cj[a]), Corner(ci[b], cj[b]), t);
    };
    // A segment between the crossings on edges p and q, turned so that the
    // opaque side lies on its left.
    auto segment = [&](int p, int q, Vec2 insidePoint) {
      Vec2 P = crossing(p), Q = crossing(q);
      long long from = edge[p], to = edge[q];
      if (Cross(Q - P, insidePoint - P) < 0) std::swap(P, Q), std::swap(from, to);
      points[from] = P;
      points[to] = Q;
      next[from] = to;
    };
    auto corner = [&](int k) { return Corner(ci[k], cj[k]); };
    // The corner between edges k - 1 and k is corner k.
    auto cutOff = [&](int k) {
      const int before = (k + 3) % 4;
      // The corner is cut off by the segment; it lies on the opaque side when it is opaque.
      const Vec2 c = corner(k), centre = (corner(0) + corner(2)) * 0.5f;
      segment(before, k, in[k] ? c : centre + (centre - c));
    };
    std::array<int, 4> crossed{};
    int n = 0;
    for (int k = 0; k < 4; ++k)
      if (in[k] != in[(k + 1) % 4]) crossed[size_t(n++)] = k;
    if (n == 2) {
      const int p = crossed[0], q = crossed[1];
      if (q - p == 2) {  // opposite edges: the opaque corners lie on one side
        int inside = 0;
        while (!in[inside]) ++inside;
        segment(p, q, corner(inside));
      } else {
        cutOff(q - p == 1 ? q : p);  // the corner the two edges share
      }
      return;
    }
    // A saddle: the centre decides whether the opaque corners join.
    const bool centreIn = (v[0] + v[1] + v[2] + v[3]) * 0.25f > kInside;
    for (int k = 0; k < 4; ++k)
      if (in[k] != centreIn) cutOff(k);
  }

  const Bitmap& pixels_;
  Rect region_;
  int cols_, rows_, w_, h_;
  float cell_, cellY_;
  std::vector<float> values_;
};

float DistanceToLine(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float len = d.Length();
  return len < 1e-9f ? (p - a).Length() : std::fabs(Cross(d, p - a)) / len;
}

// Douglas-Peucker on the open run loop[first..last].
void Simplify(const std::vector<Vec2>& loop, size_t first, size_t last, float tolerance, std::vector<bool>& keep) {
  if (last <= first + 1) return;
  float worst = -1;
  size_t at = first;
  for (size_t i = first + 1; i < last; ++i) {
    const float d = DistanceToLine(loop[i], loop[first], loop[last]);
    if (d > worst) worst = d, at = i;
  }
  if (worst <= tolerance) return;
  keep[at] = true;
  Simplify(loop, first, at, tolerance, keep);
  Simplify(loop, at, last, tolerance, keep);
}

std::vector<Vec2> SimplifyLoop(const std::vector<Vec2>& loop, float tolerance) {
  // Split at the point farthest from the first, keep both ends.
  size_t far = 0;
  float best = -1;
  for (size_t i = 0; i < loop.size(); ++i)
    if (float d = (loop[i] - loop[0]).Length(); d > best) best = d, far = i;
  std::vector<Vec2> closed(loop);
  closed.push_back(loop[0]);
  std::vector<bool> keep(closed.size(), false);
  keep[0] = keep[far] = keep[closed.size() - 1] = true;
  Simplify(closed, 0, far, tolerance, keep);
  Simplify(closed, far, closed.size() - 1, tolerance, keep);
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < closed.size(); ++i)
    if (keep[i]) out.push_back(closed[i]);
  return out;
}

float Area(const std::vector<Vec2>& loop) {
  float a = 0;
  for (size_t i = 0; i < loop.size(); ++i) a += Cross(loop[i], loop[(i + 1) % loop.size()]);
  return a * 0.5f;
}

// The colour just inside the wall: the commonest colour among samples a
// little way in, past the ink; the ink itself where the part is thin.
Color WallColor(const Bitmap& pixels, Rect region, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float len = std::max(d.Length(), 1e-6f);
  const Vec2 along = d / len, in{-along.y, along.x};
  auto sample = [&](Vec2 p, Color& out) {
    const int x = int(std::floor(region.x + p.x * region.width));
    const int y = int(std::floor(region.y + region.height - p.y * region.width));
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return false;
    const Rgba8 c = pixels.Row(y)[x];
    if (c.a < 128) return false;
    out = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
    return true;
  };
  const Vec2 mid = (a + b) * 0.5f;
  std::map<int, std::pair<int, Color>> buckets;  // 3 bits a channel
  for (float depth : kSampleDepths)
    for (float t : {-0.3f, 0.0f, 0.3f}) {
      Color c;
      if (!sample(mid + in * depth + d * t, c) || Luminance(c) < kInkLuminance) continue;
      const int key = int(c.r * 7.99f) << 6 | int(c.g * 7.99f) << 3 | int(c.b * 7.99f);
      auto [it, fresh] = buckets.try_emplace(key, 0, Color{0, 0, 0, 0});
      ++it->second.first;
      it->second.second = it->second.second + c;
    }
  int best = 0;
  Color colour{0.23f, 0.18f, 0.16f, 1};
  for (const auto& [key, entry] : buckets)
    if (entry.first > best) best = entry.first, colour = entry.second * (1.0f / float(entry.first));
  if (best == 0) {
    Color ink;
    if (sample(mid + in * kInkDepth, ink)) colour = ink;
  }
  colour.a = 1;
  return colour;
}

struct ShapeKey {
  uint64_t texture;
  float x, y, w, h;
  bool operator<(const ShapeKey& o) const { return std::tie(texture, x, y, w, h) < std::tie(o.texture, o.x, o.y, o.w, o.h); }
};

// The world's shapes by picture, so each is traced once.
struct ExtrusionShapes {
  std::map<ShapeKey, std::shared_ptr<const PictureExtrusion>> byPicture;
};

}  // namespace

PictureExtrusion ExtrudePicture(const Bitmap& pixels, Rect region, const ExtrusionOptions& options) {
  PictureExtrusion out;
  if (pixels.empty() || region.width < 1 || region.height < 1) return out;
  out.aspect = region.height / region.width;
  Tracer tracer(pixels, region, options.columns);
  const float cell = tracer.cellWidth();
  for (const std::vector<Vec2>& raw : tracer.Loops()) {
    if (std::fabs(Area(raw)) < 2 * cell * cell) continue;  // a speck
    const std::vector<Vec2> loop = SimplifyLoop(raw, cell * 0.45f);
    if (loop.size() < 3) continue;
    for (size_t i = 0; i < loop.size(); ++i) {
      PictureExtrusion::Wall wall;
      wall.a = loop[i];
      wall.b = loop[(i + 1) % loop.size()];
      wall.color = WallColor(pixels, region, wall.a, wall.b);
      const float midHeight = (wall.a.y + wall.b.y) * 0.5f / out.aspect;
      wall.rim = midHeight < options.rimBelow && Luminance(wall.color) < options.rimLuminance;
      out.walls.push_back(wall);
    }
  }
  return out;
}

float ExtrudedPicture3D::length() const {
  if (!sprite || sprite->pixelSize().y <= 0) return height;
  return height * sprite->pixelSize().x / sprite->pixelSize().y;
}

const PictureExtrusion* ExtrudedPicture3D::shape() {
  if (!sprite) return nullptr;
  if (shape_ && shapeOf_ == sprite.get()) return shape_.get();
  auto* shapes = world().Get<ExtrusionShapes>();
  if (!shapes) shapes = &world().Emplace<ExtrusionShapes>();
  const Texture& tex = *sprite->texture();
  const Rect r = sprite->region();
  auto& slot = shapes->byPicture[{tex.id(), r.x, r.y, r.width, r.height}];
  if (!slot) {
    const bool wasResident = tex.resident();
    slot = std::make_shared<const PictureExtrusion>(ExtrudePicture(tex.bitmap(), r));
    if (!wasResident) tex.Purge();  // drawing makes them again at the size it needs
  }
  shape_ = slot;
  shapeOf_ = sprite.get();
  return shape_.get();
}

void ExtrudedPicture3D::OnEnable() {
  World3DPass::Of(world());
  AddEnabled(World3DRegistry::Of(world()).bodies, this);
}
void ExtrudedPicture3D::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).bodies, this); }

}  // namespace engine
