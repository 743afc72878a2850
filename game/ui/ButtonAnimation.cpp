/*
 * Guards a button's action with two locks and plays the press animation around it. A press passes
 * only if the button's own timer lock and the lock shared with the other answers are both free,
 * and then takes both. The action runs either at once or from a delayed call after the squash;
 * Update frees the button's own lock by countdown, while the shared one is let go by whoever ran
 * the action.
 */
#include "game/ui/ButtonAnimation.h"

#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/core/GameManager.h"

namespace Kavuri::Helper::Line {

namespace {
const engine::Color kPressedGrey{0.85f, 0.85f, 0.85f, 1};
}

void ButtonAnimation::Start() {
  rectTransform = GetComponent<engine::RectTransform>();
  // Only y is read, yet the rest position writes this value to all three axes, so the button's
  // scale has to be uniform.
  defaultScale = transform().localScale.y;
  if (repeatFade != 0)
    if (auto* target = repeatFadeTransform.get())
      if (auto* group = target->GetComponent<engine::CanvasGroup>())
        engine::FadeTo(*group, kPulseAlpha, kPulseSeconds)
            .SetEase(engine::Ease::InCubic)
            .SetLoops(-1, engine::LoopType::Yoyo);
}

void ButtonAnimation::Update() {
  if (!buttonPushed) return;
  timer -= float(world().time().deltaTime);
  if (timer <= 0) buttonPushed = false;
}

void ButtonAnimation::ShareAnswerLock(const std::vector<ButtonAnimation*>& answers) {
  auto lock = std::make_shared<AnswerLock>();
  for (ButtonAnimation* answer : answers)
    if (answer) answer->answerLock = lock;
}

void ButtonAnimation::pushButton() {
  if (buttonPushed) return;
  if (answerLock && answerLock->held) return;  // another answer of the dialog is on its way
  buttonPushed = true;
  timer = pressTwiceSaveTime;
  // Taken now, let go once the action has run (or will never run).
  std::shared_ptr<AnswerLock> lock = answerLock;
  unsigned press = 0;
  if (lock) {
    lock->held = true;
    press = ++lock->press;
  }
  // With callBackOnPush the release runs twice, at the press and again after the animation. If
  // another answer takes the lock in between as press 2, the late release still carries 1, doesn't
  // match, and leaves that answer's hold alone.
  auto release = [lock, press] {
    if (lock && lock->press == press) lock->held = false;
  };
  if (!muteBtnSE)
    if (auto* gm = Kavuri::Pondra::GameManager::Instance()) gm->playSE("button_main", 1);
  if (callBackOnPush) {
    callBack.Invoke();
    release();
  }

  auto& tweens = world().tweens();
  if (chageColor)
    if (auto* image = GetComponent<engine::Image>()) {
      engine::Ref<engine::Image> target(image);
      engine::ColorTo(*image, kPressedGrey, kSquashSeconds)
          .SetEase(engine::Ease::OutSine)
          .SetUpdate(true)
          .SetLoops(2, engine::LoopType::Yoyo)
          .OnStart([target] {
            if (auto* i = target.get()) i->color = engine::Color(1, 1, 1, 1);
          });
    }

  engine::Ref<ButtonAnimation> self(this);
  auto rest = [self] {
    if (auto* b = self.get()) b->transform().localScale = {b->defaultScale, b->defaultScale, b->defaultScale};
  };
  engine::TweenScaleY(tweens, transform(), defaultScale * kSquashScale, kSquashSeconds)
      .SetEase(engine::Ease::OutSine)
      .SetUpdate(true)
      .SetLoops(2, engine::LoopType::Yoyo)
      .OnStart(rest)
      .OnComplete([self, rest, release] {
        rest();
        auto* b = self.get();
        // A button destroyed during its squash never runs its action, but the shared lock must
        // still be freed or the dialog's other answers would stay blocked.
        if (!b) {
          release();
          return;
        }
        b->world().tweens().DelayedCall(
            kActionDelaySeconds,
            [self, release] {
              auto* button = self.get();
              if (button && !button->callBackOnPush) button->callBack.Invoke();
              release();
            },
            true);
      });
}

}  // namespace Kavuri::Helper::Line
