/*
 * Left presses and the public setters all end in SetState, which keeps the mark and isOn in step.
 */
#include "game/ui/UguiCheckToggle.h"

#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

void UguiCheckToggle::Awake() { checkedT = gameObject()->Find("Checked"); }

void UguiCheckToggle::ToOn(bool isInit) { SetState(true, isInit); }
void UguiCheckToggle::ToOff(bool isInit) { SetState(false, isInit); }

void UguiCheckToggle::Toggle() {
  if (isOn) ToOff(false);
  else ToOn(false);
}

// Setting the state it already has still plays the sound and raises onChange. isOn is stored
// first, so listeners that call IsOn see the new value.
void UguiCheckToggle::SetState(bool on, bool isInit) {
  if (!isInit)
    if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  if (auto* mark = checkedT.get()) mark->SetActive(on);
  isOn = on;
  if (!isInit) onChange.Invoke(on);
}

void UguiCheckToggle::OnPointerDown(engine::PointerEventData& event) {
  if (event.button == engine::PointerButton::Left) Toggle();
}

}  // namespace Kavuri::Pondra
