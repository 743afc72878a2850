/*
 * Finds the switch's moving parts by child path on waking and sends every state change, by touch
 * or by code, through SetState. That one method plays the click, tweens the handle and the two
 * highlights together, stores the state and tells the listeners.
 */
#include "game/ui/UguiBtnToggle.h"

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

void UguiBtnToggle::Awake() {
  auto* root = gameObject();
  if (auto* handle = root->Find("Handle")) handleRT = handle->GetComponent<engine::RectTransform>();
  if (auto* on = root->Find("Handle/HandleOn")) handleOnCG = on->GetComponent<engine::CanvasGroup>();
  if (auto* text = root->Find("TextOn/TextOnYellow")) textOnCG = text->GetComponent<engine::CanvasGroup>();
}

void UguiBtnToggle::ToOn(bool animation) { SetState(true, animation); }
void UguiBtnToggle::ToOff(bool animation) { SetState(false, animation); }

void UguiBtnToggle::Toggle() {
  if (isOn) ToOff(true);
  else ToOn(true);
}

void UguiBtnToggle::SetState(bool on, bool animation) {
  // The click comes before the change, so a sound switch being turned on is
  // still silent and one being turned off still clicks.
  if (animation)
    if (auto* gm = GameManager::Instance()) gm->playSE("button_toggle", 1);
  // A silent set-up takes the same path with a duration of 0, so both kinds of change end in the
  // same look.
  const float d = animation ? kAnimationSeconds : 0;
  const float alpha = on ? 1.0f : 0.0f;
  engine::Sequence seq = world().tweens().Sequence();
  // Parts that Awake didn't find are left out, and the remaining ones still animate.
  if (auto* handle = handleRT.get()) seq.Append(engine::AnchorPosXTo(*handle, on ? kHandleOnX : kHandleOffX, d).SetEase(engine::Ease::Linear));
  if (auto* group = handleOnCG.get()) seq.Join(engine::FadeTo(*group, alpha, d).SetEase(engine::Ease::Linear));
  if (auto* group = textOnCG.get()) seq.Join(engine::FadeTo(*group, alpha, d).SetEase(engine::Ease::Linear));
  seq.SetUpdate(true).SetAutoKill(true).SetLink(lifeToken()).Play();
  // The state changes at once, not when the slide ends, and before onChange, so a handler that
  // asks IsOn gets the new value. Asking for the state it already has still raises onChange when
  // animated.
  isOn = on;
  if (animation) onChange.Invoke(on);
}

void UguiBtnToggle::OnPointerDown(engine::PointerEventData& event) {
  if (event.button == engine::PointerButton::Left) Toggle();
}

}  // namespace Kavuri::Pondra
