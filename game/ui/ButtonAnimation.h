// The press feedback of an ordinary button: a click, a short squash of the
// button and a grey flash of its image, a lock against double presses, an
// optional endless pulse of a highlight, and the button's action, run at the
// press or after the animation. With the defaults: sound and squash at 0,
// full squash at 0.1 s, back at 0.2 s, the action at 0.35 s, the lock
// released at 0.5 s of game time. The answers of one dialog share a lock of
// their own: the first press takes it until its action has run, so a second
// answer tapped during the animation is ignored.
#pragma once
#include "engine/core/Callback.h"
#include "engine/core/Object.h"

#include <memory>
#include <vector>

namespace engine {
class RectTransform;
}

namespace Kavuri::Helper::Line {

class ButtonAnimation : public engine::Component {
public:
  static constexpr float kSquashSeconds = 0.1f;      // each way
  static constexpr float kSquashScale = 0.9f;
  static constexpr float kActionDelaySeconds = 0.15f;  // after the squash is back
  static constexpr float kPulseSeconds = 1.0f;       // each way
  static constexpr float kPulseAlpha = 0.2f;

  // The button's action.
  engine::CallbackList<> callBack;
  // true: the action runs at the press; false: after the press animation.
  bool callBackOnPush = false;
  // Not 0: the highlight on repeatFadeTransform pulses endlessly.
  int repeatFade = 0;
  // Flash the button's image grey on a press.
  bool chageColor = true;
  // Seconds the button ignores further presses after one.
  float pressTwiceSaveTime = 0.5f;

  // Scene-set.
  engine::Ref<engine::GameObject> repeatFadeTransform;
  bool muteBtnSE = false;

  // Held by the answer whose action is on its way.
  struct AnswerLock {
    bool held = false;
    unsigned press = 0;  // which press holds it: only that one lets it go
  };
  // Scene-set through ShareAnswerLock: the lock of the dialog the button answers.
  std::shared_ptr<AnswerLock> answerLock;
  // One lock for the answers of one dialog (its yes and later, its two buttons).
  static void ShareAnswerLock(const std::vector<ButtonAnimation*>& answers);

  // Bound in the scenes to the button's press.
  void pushButton();
  bool isLocked() const { return buttonPushed; }

  void Start() override;
  void Update() override;

private:
  engine::Ref<engine::RectTransform> rectTransform;
  float timer = 0;
  bool buttonPushed = false;
  float defaultScale = 1;
};

}  // namespace Kavuri::Helper::Line
