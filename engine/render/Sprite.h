// Sprites: a region of a texture with a pivot and a scale (pixels per world
// unit), the picture that sprite renderers and UI images draw.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

// Border widths of a 9-slice picture, in texture pixels.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

// A picture to draw: which pixels, where its origin sits, how big it is.
class Sprite {
public:
  // The whole texture, pivot in fractions of its size from the lower-left
  // corner (0.5, 0.5 is the centre), pixelsPerUnit texture pixels per world unit.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100,
                                        Vec2 pivot = {0.5f, 0.5f}, SpriteBorder border = {});
  // A region of a texture (pixels, origin at the texture's top-left corner).
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect regionPixels, float pixelsPerUnit,
                                        Vec2 pivot = {0.5f, 0.5f}, SpriteBorder border = {});

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  Rect region() const { return region_; }      // texture pixels, top-left origin
  Vec2 pivot() const { return pivot_; }        // fractions, lower-left origin
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  const SpriteBorder& border() const { return border_; }
  // Size in pixels and in world units.
  Vec2 pixelSize() const { return {region_.width, region_.height}; }
  Vec2 worldSize() const { return pixelSize() / pixelsPerUnit_; }
  // Texture coordinates (0..1, v down) of the region's corners.
  float u0() const { return region_.x / texture_->width(); }
  float u1() const { return (region_.x + region_.width) / texture_->width(); }
  float v0() const { return region_.y / texture_->height(); }
  float v1() const { return (region_.y + region_.height) / texture_->height(); }

private:
  std::shared_ptr<Texture> texture_;
  Rect region_;
  Vec2 pivot_{0.5f, 0.5f};
  float pixelsPerUnit_ = 100;
  SpriteBorder border_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
