// Graphics: the drawable UI elements. Each fills its rectangle's quads in
// OnPopulateMesh (the base fills the rectangle with its colour) and, when
// raycastTarget is set, catches pointer presses inside its rectangle.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Canvas;
class RectTransform;
class UiMesh;

// Base of images, text labels and the touch-catching empty graphic.
class Graphic : public Component {
public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Multiplied into the colour when drawn: a button's pressed or disabled
  // look, kept apart from `color` so tweens of the colour are not disturbed.
  Color transitionTint = Color::White();

  RectTransform* rectTransform() const;  // added when missing
  Canvas* canvas() const;                 // the root canvas above
  Color drawColor() const { return color * transitionTint; }

  // Builds the element's quads in local units of its rectangle.
  virtual void OnPopulateMesh(UiMesh& mesh);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
