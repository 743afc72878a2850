/*
 * Animates a dialog frame inside a canvas that itself switches without a fade. Showing opens the
 * canvas for input first and then brings the frame in; hiding moves the frame out first and closes
 * the canvas in the final step. The answer buttons only play a sound and pass the choice to the
 * owner's callback list, falling back to closing the dialog when there is none.
 */
#include "game/ui/UguiCanvasConfirm.h"

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/core/GameManager.h"

namespace Kavuri::Pondra {

namespace {
void PlaySE(const char* id) {
  if (auto* gm = GameManager::Instance()) gm->playSE(id, 1);
}
}  // namespace

void UguiCanvasConfirm::Awake() {
  // The base fetches the canvas group and raycaster that the methods below rely on and sets the
  // starting state.
  UguiCanvas::Awake();
  if (engine::GameObject* frame = gameObject()->Find(kFramePath)) {
    dialogFrameRT = engine::RectTransform::Of(*frame);
    dialogFrameCG = frame->GetComponent<engine::CanvasGroup>();
  }
}

void UguiCanvasConfirm::ShowWithAnimation(float delay, CompleteHandler completeHandler) {
  cg->alpha = 1;
  cg->interactable = true;
  gr->SetEnabled(true);
  // Without a frame to move, the dialog is open already, so the handler runs at once and the delay
  // is ignored.
  if (!dialogFrameRT || !dialogFrameCG) {
    if (completeHandler) completeHandler();
    return;
  }
  engine::RectTransform* rt = dialogFrameRT;
  engine::CanvasGroup* group = dialogFrameCG;
  // Set here as well as in the sequence's first callback, so the frame is hidden whenever that
  // callback gets its turn.
  group->alpha = 0;
  engine::TweenManager& tweens = world().tweens();
  showSeq_ = tweens.Sequence();
  // With a delay of 0.2 the frame waits transparent at y 150 until 0.2 s and stands at y 8,
  // opaque, at 0.5 s.
  showSeq_.AppendCallback([rt, group] {
        rt->SetAnchoredPosition({rt->anchoredPosition().x, kFrameOutY});
        group->alpha = 0;
      })
      .AppendInterval(delay)
      .Append(engine::AnchorPosYTo(*rt, kFrameInY, kSlideSeconds))
      .Join(engine::FadeTo(*group, 1, kSlideSeconds))
      .SetLink(lifeToken());
  if (completeHandler) showSeq_.OnComplete(completeHandler);
  showSeq_.Play();
}

void UguiCanvasConfirm::HideWithAnimation(float delay, CompleteHandler completeHandler) {
  engine::Ref<UguiCanvasConfirm> self(this);
  // The handler runs before the canvas is switched off. The dialog is looked up only afterwards,
  // because the handler may have destroyed it.
  auto finish = [self, completeHandler] {
    if (completeHandler) completeHandler();
    if (UguiCanvasConfirm* dialog = self.get()) {
      dialog->cg->alpha = 0;
      dialog->cg->interactable = false;
      dialog->gr->SetEnabled(false);
    }
  };
  if (!dialogFrameRT || !dialogFrameCG) {
    finish();
    return;
  }
  engine::TweenManager& tweens = world().tweens();
  hideSeq_ = tweens.Sequence();
  // The fade ends 0.1 s before the slide, so the frame is already invisible when finish runs, 0.3
  // s after the delay.
  hideSeq_.AppendInterval(delay)
      .Append(engine::AnchorPosYTo(*dialogFrameRT, kFrameOutY, kSlideSeconds))
      .Join(engine::FadeTo(*dialogFrameCG, 0, kHideFadeSeconds))
      .SetAutoKill(true)
      .SetLink(lifeToken())
      .OnComplete(finish)
      .Play();
}

void UguiCanvasConfirm::ActionNo() {
  PlaySE("button_cancel");
  if (OnNo) OnNo->Invoke();
  else HideWithAnimation(0);
}

void UguiCanvasConfirm::ActionYes() {
  PlaySE("button");
  if (OnYes) OnYes->Invoke();
  else Hide();
}

}  // namespace Kavuri::Pondra
