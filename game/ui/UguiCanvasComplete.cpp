/*
 * Replaces the base layer's fade with a faster one and plays a one-shot pop on two pictures.
 * Showing the layer and playing the pictures are separate calls: the fade drives the canvas
 * group's alpha, the pop drives the alpha of the graphics themselves, so a picture is seen only
 * while both are above 0.
 */
#include "game/ui/UguiCanvasComplete.h"

#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UguiAlpha.h"

namespace Kavuri::Pondra {

void UguiCanvasComplete::Start() {
  if (auto* rt = fig.get()) SetImageAlpha(*rt->gameObject(), 0);
  if (auto* rt = figStar.get()) SetImageAlpha(*rt->gameObject(), 0);
}

void UguiCanvasComplete::ShowWithAnimation(float delay, CompleteHandler completeHandler) {
  engine::Ref<UguiCanvasComplete> self(this);
  engine::CanvasGroup* group = cg;
  world()
      .tweens()
      .To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1.0f, kShowFadeSeconds)
      .SetDelay(delay)
      .SetLink(group->lifeToken())
      .OnComplete([self, completeHandler] {
        UguiCanvasComplete* canvas = self.get();
        if (!canvas) return;
        canvas->cg->interactable = true;
        canvas->gr->SetEnabled(true);
        if (completeHandler) completeHandler();
      });
}

void UguiCanvasComplete::FigAnimation() {
  figSeq_ = PlayPop(fig.get(), kFigStartScale);
  starSeq_ = PlayPop(figStar.get(), kStarStartScale);
}

engine::Sequence UguiCanvasComplete::PlayPop(engine::RectTransform* rect, float startScale) {
  auto& tweens = world().tweens();
  engine::Sequence s = tweens.Sequence();
  // A picture that isn't set yields an empty sequence, so the caller stores a valid one either
  // way.
  if (!rect) return s.Play();
  engine::GameObject* object = rect->gameObject();
  engine::Ref<engine::GameObject> target(object);
  auto alpha = [&tweens, target](float to, float seconds, engine::EaseFunction ease) {
    // Reads the alpha of the object's own image and writes it to its children too. The reference
    // is checked on each call, as the object may be gone.
    return tweens
        .To([target] { return target ? ImageAlpha(*target) : 0.0f; },
            [target](float a) {
              if (auto* o = target.get()) SetImageAlpha(*o, a);
            },
            to, seconds)
        .SetEase(ease);
  };
  engine::Transform& t = object->transform();
  // Resets what an earlier run left behind, scale 1.3 and alpha 0, so that a replay starts like
  // the first: the figure grows from 0.8 and the star from 0.6.
  t.localScale = {startScale, startScale, startScale};
  SetImageAlpha(*object, 0);
  s.Insert(0, engine::TweenScale(tweens, t, 1.0f, kPopSeconds).SetEase(engine::Ease::OutQuad));
  s.Insert(0, alpha(1, kPopSeconds, engine::Ease::OutQuad));
  s.Insert(kPopSeconds, engine::TweenScale(tweens, t, kSwellScale, kSwellSeconds).SetEase(engine::Ease::Linear));
  // The pop runs from 0 to 0.3 s and the swell to 2.3 s; the vanishing starts there and ends at
  // 2.6 s.
  const float vanishAt = kPopSeconds + kSwellSeconds;
  s.Insert(vanishAt, engine::TweenScale(tweens, t, kVanishScale, kVanishSeconds).SetEase(engine::Ease::InQuad));
  s.Insert(vanishAt, alpha(0, kVanishSeconds, engine::Ease::InQuad));
  s.SetLink(object->lifeToken());
  return s.Play();
}

}  // namespace Kavuri::Pondra
