/*
 * Runs an overlay of two pages that share one canvas. Awake looks up the pages and their frames by
 * path; the show, hide and credit actions then switch pages through SetPage and move frames with
 * sequences from SlideFrameIn and SlideFrameOut. User changes are only passed on through the
 * callback lists, so the owner decides what a toggle or a close does.
 */
#include "game/ui/UguiCanvasSettings.h"

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/core/GameManager.h"
#include "game/ui/UguiBtnToggle.h"

namespace Kavuri::Pondra {

namespace {
// A wrong path and a missing component both give null, which is why the users of these fields test
// them first.
template <class T>
T* ComponentAt(engine::GameObject* root, const char* path) {
  engine::GameObject* object = root->Find(path);
  return object ? object->GetComponent<T>() : nullptr;
}
}  // namespace

void UguiCanvasSettings::Awake() {
  UguiCanvas::Awake();
  settingCG = ComponentAt<engine::CanvasGroup>(gameObject(), "Settings");
  creditCG = ComponentAt<engine::CanvasGroup>(gameObject(), "Credit");
  settingFrameRT = ComponentAt<engine::RectTransform>(gameObject(), "Settings/FitArea/Frame");
  settingFrameCG = ComponentAt<engine::CanvasGroup>(gameObject(), "Settings/FitArea/Frame");
  creditFrameRT = ComponentAt<engine::RectTransform>(gameObject(), "Credit/FitArea/Frame");
  creditFrameCG = ComponentAt<engine::CanvasGroup>(gameObject(), "Credit/FitArea/Frame");
}

// The three values change together: a page that was only transparent could still take the touches
// meant for the other one.
void UguiCanvasSettings::SetPage(engine::CanvasGroup* page, bool shown) {
  if (!page) return;
  page->alpha = shown ? 1 : 0;
  page->interactable = shown;
  page->blocksRaycasts = shown;
}

void UguiCanvasSettings::ShowWithAnimation(float delay, CompleteHandler completeHandler) {
  cg->alpha = 1;
  cg->interactable = true;
  gr->SetEnabled(true);
  // Showing starts on the settings page, even if the credits were open at the last hide.
  SetPage(settingCG.get(), true);
  SetPage(creditCG.get(), false);
  if (auto* f = settingFrameCG.get()) f->alpha = 0;
  if (auto* f = creditFrameCG.get()) f->alpha = 0;

  auto* frame = settingFrameRT.get();
  auto* frameCG = settingFrameCG.get();
  if (!frame || !frameCG) return;
  SlideFrameIn(*frame, *frameCG, delay)
      .OnComplete([completeHandler] {
        if (completeHandler) completeHandler();
      })
      .Play();
}

// Both frames slide out, whichever page is open, but only the settings frame's sequence closes the
// canvas and reports completion.
void UguiCanvasSettings::HideWithAnimation(float delay, CompleteHandler completeHandler) {
  if (auto* frame = creditFrameRT.get())
    if (auto* frameCG = creditFrameCG.get()) SlideFrameOut(*frame, *frameCG, delay).Play();
  auto* frame = settingFrameRT.get();
  auto* frameCG = settingFrameCG.get();
  // The handler runs before the canvas is switched off and may destroy it, so the canvas is
  // reached through a Ref tested afterwards.
  engine::Ref<UguiCanvasSettings> self(this);
  auto close = [self, completeHandler] {
    if (completeHandler) completeHandler();
    if (auto* canvas = self.get()) {
      canvas->cg->alpha = 0;
      canvas->cg->interactable = false;
      canvas->gr->SetEnabled(false);
    }
  };
  // With nothing to slide, the canvas closes at once without waiting for the delay, and the
  // handler still runs.
  if (!frame || !frameCG) {
    close();
    return;
  }
  SlideFrameOut(*frame, *frameCG, delay).OnComplete(close).Play();
}

void UguiCanvasSettings::SetParameter(bool music, bool se) {
  if (auto* t = toggleMusic.get()) {
    if (music) t->ToOn(false);
    else t->ToOff(false);
  }
  if (auto* t = toggleSe.get()) {
    if (se) t->ToOn(false);
    else t->ToOff(false);
  }
}

void UguiCanvasSettings::OnChangeToggleMusicButton(bool val) { OnChangeMusicMode.Invoke(val); }
void UguiCanvasSettings::OnChangeToggleSEButton(bool val) { OnChangeSEMode.Invoke(val); }

// Hides nothing itself; the overlay stays up until an OnClose listener acts.
void UguiCanvasSettings::ActionClose() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_cancel", 1);
  OnClose.Invoke();
}

void UguiCanvasSettings::ActionCreditOpen() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  SetPage(settingCG.get(), false);
  SetPage(creditCG.get(), true);
  if (auto* f = settingFrameCG.get()) f->alpha = 0;
  auto* frame = creditFrameRT.get();
  auto* frameCG = creditFrameCG.get();
  if (!frame || !frameCG) return;
  SlideFrameIn(*frame, *frameCG, 0).Play();
}

engine::Sequence UguiCanvasSettings::SlideFrameIn(engine::RectTransform& frame, engine::CanvasGroup& group, float delay) {
  // The two zero-length steps put the frame above and transparent before the delay begins, so it
  // waits unseen. With a delay of 0.5 s it rests at kFrameRestY after 0.8 s.
  return world()
      .tweens()
      .Sequence()
      .Append(engine::AnchorPosYTo(frame, kFrameAboveY, 0))
      .Join(engine::FadeTo(group, 0, 0))
      .AppendInterval(delay)
      .Append(engine::AnchorPosYTo(frame, kFrameRestY, kSlideSeconds))
      .Join(engine::FadeTo(group, 1, kSlideSeconds))
      .SetAutoKill(true)
      .SetLink(lifeToken());
}

engine::Sequence UguiCanvasSettings::SlideFrameOut(engine::RectTransform& frame, engine::CanvasGroup& group, float delay) {
  // No start values are set, so the frame leaves from wherever it is. The fade takes 0.2 s of the
  // 0.3 s slide, so the frame is invisible before it stops.
  return world()
      .tweens()
      .Sequence()
      .AppendInterval(delay)
      .Append(engine::AnchorPosYTo(frame, kFrameAboveY, kSlideSeconds))
      .Join(engine::FadeTo(group, 0, kHideFadeSeconds))
      .SetAutoKill(true)
      .SetLink(lifeToken());
}

}  // namespace Kavuri::Pondra
