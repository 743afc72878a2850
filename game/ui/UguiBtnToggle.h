// The settings page's on/off switch: a handle that slides to -82 (on) or +82
// (off) in a tenth of a second, with a highlighted handle and label that are
// opaque while on. User changes click and are reported through onChange.
#pragma once
#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace Kavuri::Pondra {

class UguiBtnToggle : public engine::Component, public engine::IPointerDownHandler {
public:
  static constexpr float kHandleOnX = -82;      // canvas units
  static constexpr float kHandleOffX = 82;      // canvas units
  static constexpr float kAnimationSeconds = 0.1f;

  // Raised with the new state after a change made with animation.
  engine::CallbackList<bool> onChange;

  // animation true: a user change (sound, 0.1 s slide, onChange); false: a
  // silent set-up.
  void ToOn(bool animation);
  void ToOff(bool animation);
  void ChangeToOn() { ToOn(true); }
  void ChangeToOff() { ToOff(true); }
  void Toggle();
  bool IsOn() const { return isOn; }

  void Awake() override;
  void OnPointerDown(engine::PointerEventData& event) override;

private:
  void SetState(bool on, bool animation);

  engine::Ref<engine::RectTransform> handleRT;  // "Handle"
  engine::Ref<engine::CanvasGroup> handleOnCG;  // "Handle/HandleOn"
  engine::Ref<engine::CanvasGroup> textOnCG;    // "TextOn/TextOnYellow"
  bool isOn = true;
};

}  // namespace Kavuri::Pondra
