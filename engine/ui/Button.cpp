// Button: click on release over it, colour tint transitions.
#include "engine/ui/Button.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Turns pointer events into a held flag and the click callback, and derives the graphic's tint
// afresh from that flag and the interactable state on each event, update and disable.
bool Button::IsInteractable() const { return interactable && CanvasGroup::StateOf(*gameObject()).interactable; }

void Button::OnPointerDown(PointerEventData& event) {
  if (event.button != PointerButton::Left || !IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

// Neither the mouse button nor the interactable state is checked here, so a button locked while
// held still drops its pressed state.
void Button::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerClick(PointerEventData& event) {
  if (event.button != PointerButton::Left || !IsInteractable()) return;
  onClick.Invoke();
}

// The canvas groups above can change without an event reaching the button.
void Button::Update() { ApplyTint(); }

void Button::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

void Button::ApplyTint() {
  // (A copied button re-finds its own graphic.)
  if (!targetGraphic && (!ownGraphic_ || ownGraphic_->gameObject() != gameObject())) ownGraphic_ = GetComponent<Graphic>();
  Graphic* g = targetGraphic ? targetGraphic.get() : ownGraphic_.get();
  if (!g) return;
  g->transitionTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

}  // namespace engine
