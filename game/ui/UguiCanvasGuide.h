// The matching round's guide: a canvas whose speech balloon pops up, drifts
// upwards and fades, telling the child what to do.
#pragma once
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/ui/UguiCanvas.h"

namespace engine {
class RectTransform;
}

namespace Kavuri::Pondra {

// The guide layer with its speech balloon.
class UguiCanvasGuide : public UguiCanvas {
public:
  static constexpr float kPopSeconds = 0.3f;
  static constexpr float kPopStartScale = 0.8f;
  static constexpr float kRiseUnits = 30;        // anchored units, relative
  static constexpr float kRiseSeconds = 4;
  static constexpr float kFadeOutAtSeconds = 4;
  static constexpr float kFadeOutSeconds = 0.2f;

  // Scene-set: the balloon; its image's alpha (and its text's) is animated.
  engine::Ref<engine::RectTransform> balloonRT;

  // Creation: the base, then the balloon turns invisible until it is played.
  void Awake() override;
  // Plays the balloon once: pop in, rise 30 units over 4 s, fade at the end.
  void BalloonAnimation();

  engine::Sequence balloonSequence() const { return balloonSeq_; }

private:
  engine::Sequence balloonSeq_;
};

}  // namespace Kavuri::Pondra
