// Soft shadows: dark blobs whose alpha falls smoothly to nothing at their
// edges, stretched over a quad lying on the ground and drawn untinted (a
// software renderer copies untinted pictures fastest). Both shapes share
// one picture (each 64 x 64 pixels, side by side), made once per world, so
// the shadows of a frame draw together.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

class World;

enum class ShadowShape {
  Round,  // an ellipse once stretched: under trees and bushes
  Box,    // a rounded rectangle: under vehicles and houses
};

const std::shared_ptr<Texture>& SoftShadowTexture(World& world);
// The shape's part of the picture: u from x to x + width, v from y to y + height.
Rect SoftShadowRegion(ShadowShape shape);

}  // namespace engine
