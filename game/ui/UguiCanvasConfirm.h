// The yes/no dialog on a canvas of its own: the whole canvas shows at once
// while the dialog frame slides down into place and fades in; on hiding the
// frame slides back up and fades out, and only then does the canvas go. Its
// Yes and No buttons play their sounds and raise OnYes and OnNo, so that
// the owner decides what each answer does.
#pragma once
#include "engine/core/Callback.h"
#include "engine/tween/Tween.h"
#include "game/ui/UguiCanvas.h"

#include <memory>

namespace engine {
class RectTransform;
}

namespace Kavuri::Pondra {

class UguiCanvasConfirm : public UguiCanvas {
public:
  // Absent lists: No closes the dialog with its animation and Yes hides it
  // at once; a list that exists decides alone, even with no handlers.
  std::shared_ptr<engine::CallbackList<>> OnNo;
  std::shared_ptr<engine::CallbackList<>> OnYes;

  void Awake() override;
  void Start() override {}
  void Update() override {}
  void ShowWithAnimation(float delay, CompleteHandler completeHandler = {}) override;
  void HideWithAnimation(float delay, CompleteHandler completeHandler = {}) override;

  void ActionYes();
  void ActionNo();

  engine::RectTransform* frame() const { return dialogFrameRT; }

  static constexpr const char* kFramePath = "Dialog/FitArea/Frame";
  static constexpr float kFrameOutY = 150;  // above its place
  static constexpr float kFrameInY = 8;     // in place
  static constexpr float kSlideSeconds = 0.3f;
  static constexpr float kHideFadeSeconds = 0.2f;

private:
  engine::RectTransform* dialogFrameRT = nullptr;
  engine::CanvasGroup* dialogFrameCG = nullptr;
  engine::Sequence showSeq_, hideSeq_;
};

}  // namespace Kavuri::Pondra
