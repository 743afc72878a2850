#include "engine/world3d/SoftShadow.h"

#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kSize = 64;

float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Alpha from a signed distance to the blob's core (0 on its rim, 1 at the
// texture's edge): full inside, falling smoothly outside.
std::shared_ptr<Texture> MakeBlob(ShadowShape shape) {
  Bitmap image(kSize, kSize);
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
      image.Row(y)[x] = {255, 255, 255, uint8_t(std::lround(255 * alpha))};
    }
  return Texture::FromBitmap(std::move(image), shape == ShadowShape::Round ? "shadow-round" : "shadow-box");
}

struct SoftShadows {
  std::shared_ptr<Texture> round = MakeBlob(ShadowShape::Round);
  std::shared_ptr<Texture> box = MakeBlob(ShadowShape::Box);
};

}  // namespace

const std::shared_ptr<Texture>& SoftShadowTexture(World& world, ShadowShape shape) {
  auto* shadows = world.Get<SoftShadows>();
  if (!shadows) shadows = &world.Emplace<SoftShadows>();
  return shape == ShadowShape::Round ? shadows->round : shadows->box;
}

}  // namespace engine
