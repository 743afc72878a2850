// Silhouette, drop shadow and emboss, computed on the CPU from the alpha
// channel (separable box blurs, straight-alpha compositing).
#include "engine/render/ImageEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

// Alpha plane of w x h floats in 0..1.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  Plane(int w_, int h_) : w(w_), h(h_), v(size_t(w_) * h_, 0.0f) {}
  float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
  float& ref(int x, int y) { return v[size_t(y) * w + x]; }
};

// One box-blur pass along rows (horizontal) or columns, zero outside.
void BoxPass(Plane& p, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int len = horizontal ? p.w : p.h;
  const int lines = horizontal ? p.h : p.w;
  const float inv = 1.0f / float(2 * radius + 1);
  std::vector<float> line(len);
  for (int l = 0; l < lines; ++l) {
    auto get = [&](int i) { return i < 0 || i >= len ? 0.0f : (horizontal ? p.ref(i, l) : p.ref(l, i)); };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += get(i);
    for (int i = 0; i < len; ++i) {
      line[i] = sum * inv;
      sum += get(i + radius + 1) - get(i - radius);
    }
    for (int i = 0; i < len; ++i) (horizontal ? p.ref(i, l) : p.ref(l, i)) = line[i];
  }
}

// Two box passes each way: close enough to a Gaussian for a soft edge.
void Blur(Plane& p, int radius) {
  int r = std::max(1, radius / 2);
  if (radius <= 0) return;
  for (int k = 0; k < 2; ++k) {
    BoxPass(p, r, true);
    BoxPass(p, r, false);
  }
}

Plane AlphaOf(const Texture& t, int margin) {
  Plane p(t.width() + 2 * margin, t.height() + 2 * margin);
  for (int y = 0; y < t.height(); ++y) {
    const Rgba8* row = t.Row(y);
    for (int x = 0; x < t.width(); ++x) p.ref(x + margin, y + margin) = row[x].a / 255.0f;
  }
  return p;
}

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::shared_ptr<Texture> MakeSilhouette(const Texture& figure) {
  auto out = Texture::Create(figure.width(), figure.height(), figure.name() + "#silhouette");
  if (!out) return nullptr;
  for (int y = 0; y < figure.height(); ++y) {
    const Rgba8* src = figure.Row(y);
    Rgba8* dst = out->Row(y);
    for (int x = 0; x < figure.width(); ++x) dst[x] = {255, 255, 255, src[x].a};
  }
  return out;
}

int DropShadowMargin(const DropShadowStyle& style) {
  return std::max(0, style.blurRadius) + std::max(std::abs(style.offsetX), std::abs(style.offsetY));
}

std::shared_ptr<Texture> MakeDropShadow(const Texture& figure, const DropShadowStyle& style) {
  const int m = DropShadowMargin(style);
  Plane shadow = AlphaOf(figure, m);
  Blur(shadow, style.blurRadius);
  auto out = Texture::Create(figure.width() + 2 * m, figure.height() + 2 * m, figure.name() + "#shadow");
  if (!out) return nullptr;
  const float sr = style.color.r / 255.0f, sg = style.color.g / 255.0f, sb = style.color.b / 255.0f;
  for (int y = 0; y < out->height(); ++y) {
    Rgba8* dst = out->Row(y);
    const int fy = y - m;
    for (int x = 0; x < out->width(); ++x) {
      const int fx = x - m;
      // Shadow first, then the figure over it (straight alpha "over").
      float da = shadow.at(x - style.offsetX, y - style.offsetY) * style.opacity;
      Rgba8 f = (fx >= 0 && fy >= 0 && fx < figure.width() && fy < figure.height()) ? figure.Row(fy)[fx] : Rgba8{};
      float fa = f.a / 255.0f;
      float oa = fa + da * (1 - fa);
      if (oa <= 0) {
        dst[x] = {};
        continue;
      }
      auto mix = [&](float fc, float sc) { return (fc * fa + sc * da * (1 - fa)) / oa; };
      dst[x] = {ToByte(mix(f.r / 255.0f, sr)), ToByte(mix(f.g / 255.0f, sg)), ToByte(mix(f.b / 255.0f, sb)), ToByte(oa)};
    }
  }
  return out;
}

std::shared_ptr<Texture> MakeEmboss(const Texture& figure, const EmbossStyle& style) {
  const int d = std::max(1, style.depth);
  Plane soft = AlphaOf(figure, 0);
  Blur(soft, d);
  auto out = Texture::Create(figure.width(), figure.height(), figure.name() + "#emboss");
  if (!out) return nullptr;
  for (int y = 0; y < figure.height(); ++y) {
    const Rgba8* src = figure.Row(y);
    Rgba8* dst = out->Row(y);
    for (int x = 0; x < figure.width(); ++x) {
      // Positive where the inside lies down-right of the pixel, i.e. on an
      // edge that faces up-left (lit); negative on edges facing down-right.
      float e = soft.at(x + d, y + d) - soft.at(x - d, y - d);
      float a = std::min(1.0f, std::fabs(e)) * style.strength * (src[x].a / 255.0f);
      uint8_t c = e > 0 ? 255 : 0;
      dst[x] = a > 0 ? Rgba8{c, c, c, ToByte(a)} : Rgba8{};
    }
  }
  return out;
}

}  // namespace engine
