// Sprite renderers: draw a sprite at their object's transform, tinted, in
// the order of (sorting layer, sorting order, distance from the camera). A
// sorting group above the object draws its whole subtree as one layer.
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace engine {

// A picture in the world: a vehicle figure, its silhouette, a background.
class SpriteRenderer : public Component {
public:
  SpritePtr sprite;
  Color color = Color::White();
  int sortingLayer = 0;  // drawn in increasing layer, then order
  int sortingOrder = 0;
  bool flipX = false;    // mirrored about the object's origin
  bool flipY = false;
  int layer = 0;         // culling layer (0..31), matched against Camera::cullingMask

  // The world rectangle covered by the (transformed) sprite; empty without one.
  Rect bounds() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
