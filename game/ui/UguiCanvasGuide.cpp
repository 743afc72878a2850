/*
 * Builds the whole life of a speech balloon as one tween sequence. Awake makes the balloon's image
 * transparent, and BalloonAnimation resets scale and alpha, then lays pop, rise and fade on a
 * shared timeline kept in balloonSeq_. With no balloon set, both do nothing to it.
 */
#include "game/ui/UguiCanvasGuide.h"

#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UguiAlpha.h"

namespace Kavuri::Pondra {

void UguiCanvasGuide::Awake() {
  UguiCanvas::Awake();
  if (auto* rt = balloonRT.get()) SetImageAlpha(*rt->gameObject(), 0);
}

void UguiCanvasGuide::BalloonAnimation() {
  engine::RectTransform* rt = balloonRT.get();
  if (!rt) return;
  engine::GameObject* balloon = rt->gameObject();
  // The tween callbacks run long after this call returns, so they hold Refs and test them on each
  // use instead of keeping the raw pointers.
  engine::Ref<engine::RectTransform> rect(rt);
  engine::Ref<engine::GameObject> object(balloon);
  auto& tweens = world().tweens();
  auto alpha = [&tweens, object](float to, float seconds, engine::EaseFunction ease) {
    return tweens
        .To([object] { return object ? ImageAlpha(*object) : 0.0f; },
            [object](float a) {
              if (auto* o = object.get()) SetImageAlpha(*o, a);
            },
            to, seconds)
        .SetEase(ease);
  };

  balloon->transform().localScale = {kPopStartScale, kPopStartScale, kPopStartScale};
  SetImageAlpha(*balloon, 0);
  balloonSeq_ = tweens.Sequence();
  balloonSeq_.Insert(0, engine::TweenScale(tweens, balloon->transform(), 1.0f, kPopSeconds).SetEase(engine::Ease::OutQuad));
  balloonSeq_.Insert(0, alpha(1, kPopSeconds, engine::Ease::OutQuad));
  // Relative: a balloon at y 10 ends at 40. The setter rereads x, so only y is driven.
  balloonSeq_.Insert(0, tweens
                            .To([rect] { return rect ? rect->anchoredPosition().y : 0.0f; },
                                [rect](float y) {
                                  if (auto* r = rect.get()) r->SetAnchoredPosition({r->anchoredPosition().x, y});
                                },
                                kRiseUnits, kRiseSeconds)
                            .SetRelative());
  // Starts just as the rise ends at 4 s, so the sequence lasts 4.2 s.
  balloonSeq_.Insert(kFadeOutAtSeconds, alpha(0, kFadeOutSeconds, engine::Ease::InQuad));
  balloonSeq_.SetLink(balloon->lifeToken());
  balloonSeq_.Play();
}

}  // namespace Kavuri::Pondra
