// One vehicle of the shape-matching puzzle. In its place in the puzzle set
// it shows as a coloured silhouette; the round controller's copy of it shows
// as the vehicle figure the child drags. It switches between the two modes,
// tints its silhouette, draws above or below the others, tilts when it lies
// free, straightens up while held, flashes when it lands on its silhouette
// and at the end of a round wobbles and drives off.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <array>
#include <string>

namespace engine {
class Collider2D;
}

namespace Kavuri::Pondra {

class Draggable;
class ShapeSnapTarget;

// A piece of a puzzle set: a silhouette on the board or a figure to drag.
class MatchingItem : public engine::Component {
public:
  // Child paths of a piece.
  static constexpr const char* kFigPath = "fig";
  static constexpr const char* kFigNoShadowPath = "fig_no_shadow";
  static constexpr const char* kSilhouettePath = "silhouette";
  static constexpr const char* kEmbossPath = "silhouette/emboss";
  // The white overlay each figure child carries for its flash.
  static constexpr const char* kFlashChild = "flash";

  // Sorting orders of the matching game.
  static constexpr int kOrderSilhouette = 1;
  static constexpr int kOrderResting = 2;
  static constexpr int kOrderHeld = 3;

  static constexpr float kTiltRangeDegrees = 10;   // resting tilt drawn from -10 to 10
  static constexpr float kAppearSeconds = 1;
  static constexpr float kAppearMaxDelaySeconds = 0.3f;
  static constexpr float kAppearStartScale = 1.3f;
  static constexpr float kAppearFromFactor = 4;    // flies in from 4 x its destination
  static constexpr float kRotateSeconds = 0.1f;
  static constexpr float kFlashHoldSeconds = 0.07f;
  static constexpr float kFlashFadeSeconds = 0.4f;
  static constexpr float kWobbleStepSeconds = 0.15f;
  static constexpr float kDriveUnits = -25;        // world x, relative
  static constexpr float kDriveSeconds = 2.5f;

  engine::Ref<ShapeSnapTarget> shapeSnapTarget;
  engine::Ref<Draggable> draggable;
  // The vehicle's car id, set in the template.
  std::string type;

  void SetSilhouetteColor(int colorIdx);
  void SetSortingOrder(int order);
  void SetModeSilhouette();
  void SetModeItem();
  // True shows the figure with its drop shadow, false the one without.
  void SetItemShadow(bool withShadow);
  // Flies in from four times `to` (measured from the world origin) to `to`.
  void AppearWithAnimation(engine::Vec3 to);
  void RotateWithGrab();
  void RotateWithLeave();
  // Both figure children flash white after `delay` seconds and fade back.
  void DoFlushAnimation(float delay);
  // The shadowless figure wobbles and drives off towards negative x.
  void DoDriveAnimation();

  float initialTiltDegrees() const { return initDeg; }
  const std::array<std::string, 6>& silhouetteColors() const { return silhouetteColorStrs; }
  engine::Sequence flashSequence() const { return seq; }
  engine::Sequence flashNoShadowSequence() const { return seq2; }
  engine::Sequence driveSequence() const { return seq3; }

  void Awake() override;
  void OnDestroy() override;

private:
  engine::Sequence FlashSequence(engine::GameObject* figure, float delay);

  engine::Ref<engine::GameObject> fig, silhouette, silhouette_emboss, fig_no_shadow;
  engine::Ref<engine::Collider2D> itemCollider2D;
  float initDeg = 0;
  engine::Sequence seq, seq2, seq3;
  std::array<std::string, 6> silhouetteColorStrs{"#FF6AAC", "#009245", "#2941E2", "#F7AA00", "#6E00B0", "#CA0000"};
};

}  // namespace Kavuri::Pondra
