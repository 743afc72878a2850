// Pictures derived from a figure's pixels for the matching game: the
// silhouette (white, alpha only, tinted when drawn), the figure with a soft
// drop shadow, and an embossed overlay that lights the figure's upper-left
// edges and darkens its lower-right ones.
#pragma once
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

// The figure's alpha in white: tint it with a sprite colour.
std::shared_ptr<Texture> MakeSilhouette(const Texture& figure);

struct DropShadowStyle {
  int offsetX = 8;         // pixels to the right
  int offsetY = 8;         // pixels down
  int blurRadius = 6;      // pixels
  float opacity = 0.45f;   // 0..1, the shadow's alpha under an opaque pixel
  Rgba8 color{0, 0, 0, 255};
};
// The figure over its shadow. The picture grows by the same margin on every
// side (blur plus the larger offset), so the figure keeps its centre: a
// sprite with a centred pivot stays where the plain figure was.
std::shared_ptr<Texture> MakeDropShadow(const Texture& figure, const DropShadowStyle& style = {});
// The margin MakeDropShadow adds on each side, in pixels.
int DropShadowMargin(const DropShadowStyle& style = {});

struct EmbossStyle {
  int depth = 3;          // pixels: width of the lit and shaded edge
  float strength = 0.9f;  // 0..1, alpha of a fully lit edge
};
// Same size as the figure: white where an edge faces up-left, black where it
// faces down-right, transparent on flat areas and outside the figure.
std::shared_ptr<Texture> MakeEmboss(const Texture& figure, const EmbossStyle& style = {});

}  // namespace engine
