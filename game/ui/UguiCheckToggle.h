// A check box: shows or hides its check mark ("Checked") and reports user
// changes through onChange.
#pragma once
#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"

namespace Kavuri::Pondra {

class UguiCheckToggle : public engine::Component, public engine::IPointerDownHandler {
public:
  // Raised with the new state after a change that is not an initialisation.
  engine::CallbackList<bool> onChange;

  // isInit false: a user change (sound and onChange); true: a silent set-up.
  void ToOn(bool isInit);
  void ToOff(bool isInit);
  void ChangeToOn() { ToOn(false); }
  void ChangeToOff() { ToOff(false); }
  void Toggle();
  bool IsOn() const { return isOn; }

  void Awake() override;
  void OnPointerDown(engine::PointerEventData& event) override;

private:
  void SetState(bool on, bool isInit);

  engine::Ref<engine::GameObject> checkedT;  // "Checked"
  bool isOn = true;
};

}  // namespace Kavuri::Pondra
