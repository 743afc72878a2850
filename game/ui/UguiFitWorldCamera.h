// Fits a world camera's view to the fit area: zooms out (never in) and moves
// the camera on its object so that a board's design rectangle lies inside
// the safe area, clear of the banner and of a band at the top kept for the
// scene's buttons. Nothing on the board moves, so its coordinates stay as
// designed. An optional frame (the board's picture) is stretched over the
// whole fit area. Follows every new fit that GameManager announces; the
// first fit comes on the first frame, after the scene's controller has
// given the camera its size for the screen's shape.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class Canvas;
}

namespace Kavuri::Pondra {

class UguiFitWorldCamera : public engine::Component {
public:
  engine::Vec2 designCenter{0, 0};         // world units
  engine::Vec2 designSize{5.625f, 10};     // what must stay in view
  float topReserveCanvasUnits = 0;         // kept free at the top, in units of:
  engine::Ref<engine::Canvas> reserveCanvas;  // the canvas of those buttons (none: 750 units across)
  engine::Ref<engine::GameObject> frame;   // a sprite object stretched over the fit area
  engine::Vec2 frameSpriteSize{1, 1};      // its sprite in world units at scale 1

  // Applies the current fit.
  void FitSize();
  // The world rectangle the design must lie in now.
  engine::Rect room() const { return room_; }

  void Start() override;

private:
  engine::Rect room_;
  float baseOrthographicSize_ = 0;  // the camera's size before the first fit
  engine::Vec3 basePosition_;
};

}  // namespace Kavuri::Pondra
