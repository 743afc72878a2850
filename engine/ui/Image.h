// UI images: a sprite stretched over the rectangle (or fitted to keep its
// aspect), tinted by the colour; sliced sprites keep their borders and
// stretch the middle. Without a sprite the rectangle is filled with the colour.
#pragma once
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A picture on a canvas: a button face, a dialog frame, an icon.
class Image : public Graphic {
public:
  enum class Type { Simple, Sliced };

  SpritePtr sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;  // simple images: fit the sprite inside the rectangle

  // The rectangle takes the sprite's own size (its pixels at the canvas's
  // reference pixels per unit); the anchors close onto anchorMin.
  void SetNativeSize();

  void OnPopulateMesh(UiMesh& mesh) override;

protected:
  // The 9-slice grid of a sliced sprite over `r`: the four column edges xs
  // and row edges ys (bottom to top) with their texture coordinates us and vs.
  // Borders wider or taller than the rectangle shrink alike.
  struct SliceGrid {
    float xs[4], ys[4], us[4], vs[4];
  };
  // Needs a sprite with a texture and a non-empty border.
  SliceGrid SlicedGrid(const Rect& r) const;
};

}  // namespace engine
