// The matching round's completion layer: a figure and a star that pop in,
// swell and vanish when the puzzle is solved.
#pragma once
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/ui/UguiCanvas.h"

namespace engine {
class RectTransform;
}

namespace Kavuri::Pondra {

// The "well done" layer shown when every vehicle is in its place.
class UguiCanvasComplete : public UguiCanvas {
public:
  static constexpr float kShowFadeSeconds = 0.1f;
  static constexpr float kPopSeconds = 0.3f;
  static constexpr float kSwellSeconds = 2.0f;
  static constexpr float kSwellScale = 1.1f;
  static constexpr float kVanishSeconds = 0.3f;
  static constexpr float kVanishScale = 1.3f;
  static constexpr float kFigStartScale = 0.8f;
  static constexpr float kStarStartScale = 0.6f;

  // Scene-set: each carries an image (the figure's caption fades with it).
  engine::Ref<engine::RectTransform> fig;
  engine::Ref<engine::RectTransform> figStar;

  // First frame: figure and star invisible until FigAnimation plays.
  void Start() override;
  // A 0.1 s fade (the base takes 0.3); touches only once it has ended.
  void ShowWithAnimation(float delay, CompleteHandler completeHandler = {}) override;
  // Plays the figure and the star once.
  void FigAnimation();

  engine::Sequence figSequence() const { return figSeq_; }
  engine::Sequence starSequence() const { return starSeq_; }

private:
  engine::Sequence PlayPop(engine::RectTransform* rect, float startScale);
  engine::Sequence figSeq_, starSeq_;
};

}  // namespace Kavuri::Pondra
