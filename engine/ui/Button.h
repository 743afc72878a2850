// Buttons: call onClick when pressed and released on them without a drag,
// while interactable (their own flag and every canvas group above). The
// target graphic shows a pressed tint while held and a disabled tint while
// not interactable.
#pragma once
#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"

namespace engine {

class Graphic;

// A pressable UI element: start, back, yes/no.
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
  CallbackList<> onClick;
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // null: the graphic on the same object
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Own flag, and every enabled canvas group above allows interaction.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& event) override;
  void OnPointerUp(PointerEventData& event) override;
  void OnPointerClick(PointerEventData& event) override;
  void Update() override;
  void OnDisable() override;

private:
  void ApplyTint();
  bool pressed_ = false;
  Ref<Graphic> ownGraphic_;  // the graphic on the same object, found once
};

}  // namespace engine
