#include "engine/world3d/SoftShadow.h"

#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kSize = 64;
// The darkest a shadow gets, at its middle: the grass's hue, well darker.
constexpr Rgba8 kShadow{28, 52, 20, 120};

float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Alpha from the distance beyond the blob's core (0 on the core's rim, 1 at
// the edge of its square): full inside, falling smoothly outside.
void DrawBlob(Bitmap& image, int left, ShadowShape shape) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // -1..1 across the picture, pixel centres.
      const float px = (float(x) + 0.5f) / kSize * 2 - 1, py = (float(y) + 0.5f) / kSize * 2 - 1;
      float outside;  // beyond the core, in units of the soft rim's width
      if (shape == ShadowShape::Round) {
        constexpr float kCore = 0.25f;
        outside = (std::sqrt(px * px + py * py) - kCore) / (1 - kCore);
      } else {
        constexpr float kCore = 0.5f, kCorner = 0.25f;
        const float qx = std::max(std::fabs(px) - (kCore - kCorner), 0.0f);
        const float qy = std::max(std::fabs(py) - (kCore - kCorner), 0.0f);
        outside = (std::sqrt(qx * qx + qy * qy) - kCorner) / (1 - kCore);
      }
      const float alpha = 1 - SmoothStep(0, 1, outside);
      image.Row(y)[left + x] = {kShadow.r, kShadow.g, kShadow.b, uint8_t(std::lround(kShadow.a * alpha))};
    }
}

std::shared_ptr<Texture> MakeShadows() {
  Bitmap image(2 * kSize, kSize);
  DrawBlob(image, 0, ShadowShape::Round);
  DrawBlob(image, kSize, ShadowShape::Box);
  return Texture::FromBitmap(std::move(image), "soft-shadows");
}

struct SoftShadows {
  std::shared_ptr<Texture> picture = MakeShadows();
};

}  // namespace

const std::shared_ptr<Texture>& SoftShadowTexture(World& world) {
  auto* shadows = world.Get<SoftShadows>();
  if (!shadows) shadows = &world.Emplace<SoftShadows>();
  return shadows->picture;
}

Rect SoftShadowRegion(ShadowShape shape) { return shape == ShadowShape::Round ? Rect{0, 0, 0.5f, 1} : Rect{0.5f, 0, 0.5f, 1}; }

}  // namespace engine
