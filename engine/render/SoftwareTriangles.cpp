// SDL 2's software triangle rules, drawn a run of pixels at a time.
#include "engine/render/SoftwareTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>

namespace engine::soft {
namespace {

// Beyond this (pixels) SDL's integer edge functions could overflow: such
// corners are left to SDL.
constexpr float kLargest = 4096;

int64_t Cross(Point a, Point b, int64_t cx, int64_t cy) {
  return int64_t(b.x - a.x) * (cy - a.y) - int64_t(b.y - a.y) * (cx - a.x);
}

bool TopLeft(Point a, Point b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// SDL_IntersectRect: empty when either is.
Box Intersect(Box a, Box b) {
  if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return {};
  const int x0 = std::max(a.x, b.x), x1 = std::min(a.x + a.w, b.x + b.w);
  const int y0 = std::max(a.y, b.y), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  const int64_t q = n / d;
  return q - ((n % d) < 0);
}

// A triangle set up as SDL sets it up: the pixels it scans and, at the
// first of them, the three edge functions with their steps along a row
// and down a column.
struct Edges {
  Box rect;
  int64_t area = 0;
  int64_t w[3]{}, stepX[3]{}, stepY[3]{}, bias[3]{};
  double inverse[3]{};  // 1 / |stepX|, for a first guess at where a row crosses an edge

  // The run [lo, hi) of the row (relative to rect.x) whose pixel centres
  // pass all three edges; w holds the edge functions at the row's start.
  void Run(int& lo, int& hi) const {
    lo = 0, hi = rect.w;
    for (int i = 0; i < 3 && lo < hi; ++i) {
      const int64_t c = w[i] + bias[i], s = stepX[i];
      if (s == 0) {
        if (c < 0) hi = lo;
      } else if (s > 0) {
        // The first x with c + s x >= 0.
        int64_t x = int64_t(double(-c) * inverse[i]);  // near it; made exact below
        while (c + s * x < 0) ++x;
        while (c + s * (x - 1) >= 0) --x;
        if (x > lo) lo = int(std::min<int64_t>(x, hi));
      } else {
        // The last x with c + s x >= 0.
        int64_t x = int64_t(double(c) * inverse[i]);
        while (c + s * x < 0) --x;
        while (c + s * (x + 1) >= 0) ++x;
        if (x + 1 < hi) hi = int(std::max<int64_t>(x + 1, lo));
      }
    }
  }
  void NextRow() {
    for (int i = 0; i < 3; ++i) w[i] += stepY[i];
  }
};

// False when there is nothing to draw.
bool SetUp(const Pixels& dst, Box clip, Point d0, Point d1, Point d2, Edges& e) {
  int64_t area = Cross(d0, d1, d2.x, d2.y);
  if (area == 0) return false;
  const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
  const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
  Box r{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
  r = Intersect(Intersect(r, {0, 0, dst.width, dst.height}), clip);
  if (r.w <= 0 || r.h <= 0) return false;
  e.rect = r;
  const bool clockwise = area > 0;
  e.area = clockwise ? area : -area;
  const int64_t px = int64_t(r.x) * 2 + 1, py = int64_t(r.y) * 2 + 1;
  const Point p[3][2] = {{d1, d2}, {d2, d0}, {d0, d1}};
  const int sign = clockwise ? 1 : -1;
  for (int i = 0; i < 3; ++i) {
    const Point a = p[i][0], b = p[i][1];
    e.w[i] = sign * Cross(a, b, px, py);
    e.stepX[i] = sign * int64_t(a.y - b.y) * 2;
    e.stepY[i] = sign * int64_t(b.x - a.x) * 2;
    e.bias[i] = TopLeft(a, b, clockwise) ? 0 : -1;
    e.inverse[i] = e.stepX[i] != 0 ? 1.0 / double(e.stepX[i] < 0 ? -e.stepX[i] : e.stepX[i]) : 0;
  }
  return true;
}

// Sets a run of pixels to one value: through the C library's wide-character
// fill where a wide character is a 32-bit pixel (it has fills for the
// machine's widest stores; a plain loop gets 16-byte ones).
void FillRun(uint32_t* p, int count, uint32_t value) {
  if constexpr (sizeof(wchar_t) == sizeof(uint32_t))
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(value), size_t(count));
  else
    std::fill_n(p, count, value);
}

uint32_t* Row(const Pixels& dst, int y) { return reinterpret_cast<uint32_t*>(dst.pixels + int64_t(y) * dst.pitch); }

// Channel places known when compiled.
template <int SR, int SG, int SB, int SA, int DR, int DG, int DB, int DA>
struct Fixed {
  static constexpr int sr() { return SR; }
  static constexpr int sg() { return SG; }
  static constexpr int sb() { return SB; }
  static constexpr int sa() { return SA; }
  static constexpr int dr() { return DR; }
  static constexpr int dg() { return DG; }
  static constexpr int db() { return DB; }
  static constexpr int da() { return DA; }
};
// Channel places as found.
struct Dynamic {
  Layout s, d;
  int sr() const { return s.r; }
  int sg() const { return s.g; }
  int sb() const { return s.b; }
  int sa() const { return s.a; }
  int dr() const { return d.r; }
  int dg() const { return d.g; }
  int db() const { return d.b; }
  int da() const { return d.a; }
};

// Texel coordinates along a row: whole parts and remainders of the area,
// the whole parts kept as the texel's byte offset.
struct TexelWalk {
  int64_t offset, rx, ry;        // offset of the texel in bytes
  int64_t step, drx, dry, area;  // step: the offset's whole step
  int64_t pitch;
  void Step() {
    offset += step, rx += drx, ry += dry;
    if (rx >= area) rx -= area, offset += 4;
    if (ry >= area) ry -= area, offset += pitch;
  }
};

// One run of a blended textured triangle: SDL's per-pixel arithmetic
// (tint, alpha multiplied in, blend, each with a division by 255).
struct BlendRun {
  const Texels& src;
  const uint8_t* tint;

  template <class L>
  void Row(const L& l, TexelWalk walk, uint32_t* out, int count) const {
    // In locals: a pixel written could otherwise be taken to change them.
    const uint8_t* const texels = src.pixels;
    const bool dstAlpha = l.da() >= 0;
    const bool modColor = tint[0] != 255 || tint[1] != 255 || tint[2] != 255;
    const bool modAlpha = tint[3] != 255;
    const uint32_t mr = tint[0], mg = tint[1], mb = tint[2], ma = tint[3];
    const uint32_t rgb = 255u << l.dr() | 255u << l.dg() | 255u << l.db();
    for (int i = 0; i < count; ++i, ++out, walk.Step()) {
      const uint32_t t = *reinterpret_cast<const uint32_t*>(texels + walk.offset);
      uint32_t sa = (t >> l.sa()) & 255;
      if (modAlpha) sa = sa * ma / 255;
      if (sa == 0) {  // blends to what is there
        if (!dstAlpha) *out &= rgb;
        continue;
      }
      uint32_t sr = (t >> l.sr()) & 255, sg = (t >> l.sg()) & 255, sb = (t >> l.sb()) & 255;
      if (modColor) sr = sr * mr / 255, sg = sg * mg / 255, sb = sb * mb / 255;
      uint32_t p;
      if (sa == 255) {
        p = sr << l.dr() | sg << l.dg() | sb << l.db();
        if (dstAlpha) p |= 255u << (dstAlpha ? l.da() : 0);
      } else {
        const uint32_t d = *out, k = 255 - sa;
        sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
        p = (sr + k * ((d >> l.dr()) & 255) / 255) << l.dr() | (sg + k * ((d >> l.dg()) & 255) / 255) << l.dg() |
            (sb + k * ((d >> l.db()) & 255) / 255) << l.db();
        if (dstAlpha) p |= (sa + k * ((d >> (dstAlpha ? l.da() : 0)) & 255) / 255) << (dstAlpha ? l.da() : 0);
      }
      *out = p;
    }
  }
};

}  // namespace

bool ToFixed(float x, float y, Point& out) {
  if (!(std::fabs(x) <= kLargest) || !(std::fabs(y) <= kLargest)) return false;  // NaN too
  out = {int(x) * 2, int(y) * 2};
  return true;
}

bool SdlTakesForRectangle(const float x[4], const float y[4]) {
  // The second triangle (a, c, d) against the first (a, b, c), which share
  // a and c: its top-left and bottom-right corners, its third corner and
  // the first triangle's corner that is neither.
  const int k[3] = {0, 2, 3}, prev[3] = {0, 1, 2};
  const float x0 = x[k[0]], y0 = y[k[0]], x1 = x[k[1]], y1 = y[k[1]], x2 = x[k[2]], y2 = y[k[2]];
  int a, b;
  if (x0 <= x1 && y0 <= y1)
    a = x0 <= x2 && y0 <= y2 ? k[0] : k[2];
  else
    a = x1 <= x2 && y1 <= y2 ? k[1] : k[2];
  if (x0 >= x1 && y0 >= y1)
    b = x0 >= x2 && y0 >= y2 ? k[0] : k[2];
  else
    b = x1 >= x2 && y1 >= y2 ? k[1] : k[2];
  const int c = k[0] != a && k[0] != b ? k[0] : k[1] != a && k[1] != b ? k[1] : k[2];
  const int c2 = prev[0] != a && prev[0] != b ? prev[0] : prev[1] != a && prev[1] != b ? prev[1] : prev[2];
  auto corner = [&](int third) {
    return (x[a] == x[third] && y[b] == y[third]) || (y[a] == y[third] && x[b] == x[third]);
  };
  return corner(c) && corner(c2);
}

void FillTriangle(const Pixels& dst, Box clip, Point d0, Point d1, Point d2, uint32_t pixel) {
  Edges e;
  if (!SetUp(dst, clip, d0, d1, d2, e)) return;
  for (int y = 0; y < e.rect.h; ++y, e.NextRow()) {
    int lo, hi;
    e.Run(lo, hi);
    if (lo < hi) FillRun(Row(dst, e.rect.y + y) + e.rect.x + lo, hi - lo, pixel);
  }
}

Box ScannedBox(const Pixels& dst, Box clip, Point d0, Point d1, Point d2) {
  Edges e;
  return SetUp(dst, clip, d0, d1, d2, e) ? e.rect : Box{};
}

void FillTriangleOnBox(const Pixels& dst, Box clip, Point d0, Point d1, Point d2, const Pixels& box, uint32_t pixel) {
  Edges e;
  if (!SetUp(dst, clip, d0, d1, d2, e) || box.width < e.rect.w || box.height < e.rect.h) return;
  for (int y = 0; y < e.rect.h; ++y, e.NextRow()) {
    int lo, hi;
    e.Run(lo, hi);
    if (lo < hi) FillRun(Row(box, y) + lo, hi - lo, pixel);
  }
}

bool BlendTriangle(const Pixels& dst, Box clip, const Texels& src, Point s0, Point s1, Point s2, Point d0, Point d1,
                   Point d2, const uint8_t tint[4]) {
  if (src.layout.a < 0) return false;
  // The texel coordinates run up to the largest included: those at the
  // largest are taken one back (where the corners differ at all).
  {
    const int maxX = std::max({s0.x, s1.x, s2.x}), minX = std::min({s0.x, s1.x, s2.x});
    const int maxY = std::max({s0.y, s1.y, s2.y}), minY = std::min({s0.y, s1.y, s2.y});
    for (Point* s : {&s0, &s1, &s2}) {
      if (maxX > minX && s->x == maxX) --s->x;
      if (maxY > minY && s->y == maxY) --s->y;
    }
  }
  for (const Point& s : {s0, s1, s2})
    if (s.x < 0 || s.y < 0 || s.x >= src.width || s.y >= src.height) return false;
  Edges e;
  if (Cross(d0, d1, d2.x, d2.y) == 0) return true;  // flat: SDL draws nothing
  if (!SetUp(dst, clip, d0, d1, d2, e)) return true;
  const int64_t area = e.area;
  // SDL keeps corner-times-area in an int.
  if (int64_t(s2.x) * area > INT32_MAX || int64_t(s2.y) * area > INT32_MAX) return false;
  const int64_t s20x = s0.x - s2.x, s21x = s1.x - s2.x, s20y = s0.y - s2.y, s21y = s1.y - s2.y;
  const int64_t baseX = int64_t(s2.x) * area, baseY = int64_t(s2.y) * area;
  // Texel coordinates step along a row by a whole part and a remainder of the area.
  const int64_t stepNx = e.stepX[0] * s20x + e.stepX[1] * s21x, stepNy = e.stepX[0] * s20y + e.stepX[1] * s21y;
  const int64_t dqx = FloorDiv(stepNx, area), drx = stepNx - dqx * area;
  const int64_t dqy = FloorDiv(stepNy, area), dry = stepNy - dqy * area;

  BlendRun run{src, tint};
  const Layout& sl = src.layout;
  const Layout& dl = dst.layout;
  auto rows = [&](auto layouts) {
    for (int y = 0; y < e.rect.h; ++y, e.NextRow()) {
      int lo, hi;
      e.Run(lo, hi);
      if (lo >= hi) continue;
      const int64_t w0 = e.w[0] + e.stepX[0] * lo, w1 = e.w[1] + e.stepX[1] * lo;
      const int64_t nx = w0 * s20x + w1 * s21x + baseX, ny = w0 * s20y + w1 * s21y + baseY;
      // Within the triangle every edge function is at least 0 and the
      // texel coordinates are too: the division is the floor.
      const TexelWalk walk{(ny / area) * src.pitch + (nx / area) * 4,
                           nx % area,
                           ny % area,
                           dqy * src.pitch + dqx * 4,
                           drx,
                           dry,
                           area,
                           src.pitch};
      run.Row(layouts, walk, Row(dst, e.rect.y + y) + e.rect.x + lo, hi - lo);
    }
  };
  // The usual pictures (RGBA bytes) on the usual targets, with their
  // channels' places known to the compiler; any other layout as it comes.
  const bool rgbaBytes = sl.r == 0 && sl.g == 8 && sl.b == 16 && sl.a == 24;
  const bool argb = dl.r == 16 && dl.g == 8 && dl.b == 0;
  if (rgbaBytes && argb && dl.a == 24)
    rows(Fixed<0, 8, 16, 24, 16, 8, 0, 24>{});
  else if (rgbaBytes && argb && dl.a < 0)
    rows(Fixed<0, 8, 16, 24, 16, 8, 0, -1>{});
  else
    rows(Dynamic{sl, dl});
  return true;
}

}  // namespace engine::soft
