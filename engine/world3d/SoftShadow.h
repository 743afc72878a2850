// Soft shadows: white pictures of a blob whose alpha falls smoothly to
// nothing at the edges, stretched over a quad lying on the ground and tinted
// with the shadow's colour. Made once per world, 64 x 64 pixels.
#pragma once
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

class World;

enum class ShadowShape {
  Round,  // an ellipse once stretched: under trees and bushes
  Box,    // a rounded rectangle: under vehicles and houses
};

const std::shared_ptr<Texture>& SoftShadowTexture(World& world, ShadowShape shape);

}  // namespace engine
