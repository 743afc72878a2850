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
};

}  // namespace engine
