// The title screen's settings overlay: a settings page with the music and
// sound-effect switches and a credits page. The page's frame slides in from
// above when shown; everything slides out when hidden. Changes and the close
// button go to the owner through callback lists; nothing is stored here.
#pragma once
#include "engine/core/Callback.h"
#include "game/ui/UguiCanvas.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Sequence;
}  // namespace engine

namespace Kavuri::Pondra {

class UguiBtnToggle;

class UguiCanvasSettings : public UguiCanvas {
public:
  static constexpr float kFrameRestY = 8;      // anchored units: the frame's resting place
  static constexpr float kFrameAboveY = 150;   // anchored units: where it slides from and to
  static constexpr float kSlideSeconds = 0.3f;
  static constexpr float kHideFadeSeconds = 0.2f;

  engine::CallbackList<> OnClose;
  engine::CallbackList<bool> OnChangeMusicMode;
  engine::CallbackList<bool> OnChangeSEMode;

  // Scene-set.
  engine::Ref<UguiBtnToggle> toggleMusic;
  engine::Ref<UguiBtnToggle> toggleSe;

  void Awake() override;
  void Start() override {}
  void Update() override {}
  void ShowWithAnimation(float delay, CompleteHandler completeHandler = {}) override;
  void HideWithAnimation(float delay, CompleteHandler completeHandler = {}) override;

  // Sets both switches silently: no sound, no animation time, no callbacks.
  void SetParameter(bool music, bool se);
  // Bound to the switches' onChange lists.
  void OnChangeToggleMusicButton(bool val);
  void OnChangeToggleSEButton(bool val);
  // The close button of either page.
  void ActionClose();
  // The settings page's credits button.
  void ActionCreditOpen();

private:
  static void SetPage(engine::CanvasGroup* page, bool shown);
  // A page frame's slide from above to its resting place, fading in, after
  // `delay`; and its slide back up, fading out. Linked and auto-killed, not
  // yet playing.
  engine::Sequence SlideFrameIn(engine::RectTransform& frame, engine::CanvasGroup& group, float delay);
  engine::Sequence SlideFrameOut(engine::RectTransform& frame, engine::CanvasGroup& group, float delay);

  engine::Ref<engine::RectTransform> settingFrameRT;  // "Settings/FitArea/Frame"
  engine::Ref<engine::RectTransform> creditFrameRT;   // "Credit/FitArea/Frame"
  engine::Ref<engine::CanvasGroup> settingCG;         // "Settings"
  engine::Ref<engine::CanvasGroup> creditCG;          // "Credit"
  engine::Ref<engine::CanvasGroup> settingFrameCG;
  engine::Ref<engine::CanvasGroup> creditFrameCG;
};

}  // namespace Kavuri::Pondra
