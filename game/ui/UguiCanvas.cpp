/*
 * Shows or hides a layer through two components fetched on waking: the canvas group's alpha and
 * interactable flag, and the raycaster that picks up touches. Awake must have run before any other
 * method, as they use both components directly.
 */
#include "game/ui/UguiCanvas.h"

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"

namespace Kavuri::Pondra {

namespace {
engine::Tween FadeAlpha(engine::World& world, engine::CanvasGroup* group, float to, float delay) {
  // The lambdas hold a bare pointer to the group, so the tween is tied to the group's life.
  return world.tweens()
      .To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, to, UguiCanvas::kFadeSeconds)
      .SetDelay(delay)
      .SetLink(group->lifeToken());
}
}  // namespace

void UguiCanvas::Awake() {
  c = GetComponent<engine::Canvas>();
  cg = GetComponent<engine::CanvasGroup>();
  gr = GetComponent<engine::GraphicRaycaster>();
  if (hideOnAwake) Hide();
  else Show();
  if (c) c->SetEnabled(true);
  if (cg) cg->SetEnabled(true);
}

void UguiCanvas::Show() {
  cg->alpha = 1;
  cg->interactable = true;
  gr->SetEnabled(true);
}

void UguiCanvas::Hide() {
  cg->alpha = 0;
  cg->interactable = false;
  gr->SetEnabled(false);
}

void UguiCanvas::ShowWithAnimation(float delay, CompleteHandler completeHandler) {
  engine::Ref<UguiCanvas> self(this);
  // Input is enabled only once the layer is opaque: with a delay of 0.5 that is 0.8 s after the
  // call.
  FadeAlpha(world(), cg, 1, delay).OnComplete([self, completeHandler] {
    UguiCanvas* canvas = self.get();
    if (!canvas) return;
    canvas->cg->interactable = true;
    canvas->gr->SetEnabled(true);
    if (completeHandler) completeHandler();
  });
}

void UguiCanvas::HideWithAnimation(float delay, CompleteHandler completeHandler) {
  // Input goes off before the delay starts, so a layer on its way out can't be pressed.
  cg->interactable = false;
  gr->SetEnabled(false);
  FadeAlpha(world(), cg, 0, delay).OnComplete([completeHandler] {
    if (completeHandler) completeHandler();
  });
}

}  // namespace Kavuri::Pondra
