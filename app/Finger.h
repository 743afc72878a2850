// One finger on the screen, shared by the script player and the autoplay
// player: a gesture (a tap or a drag) is played into the world's pointer
// input one event per frame, each position worked out as it is reached, so a
// long drag costs no memory up front.
#pragma once
#include "engine/base/Math.h"

#include <cstdint>

namespace engine {
class InputSystem;
}

namespace pondra_app {

class Finger {
public:
  // Down on this frame, up on the next.
  void Tap(engine::Vec2 at);
  // Down at `from`, then one move a frame for `moveFrames` frames reaching `to`
  // on the last (smoothstep-eased when `eased`, else at a constant speed), then
  // `settleFrames` frames wobbling a pixel either side of `to`, then up at `to`.
  void Drag(engine::Vec2 from, engine::Vec2 to, int64_t moveFrames, bool eased = false, int settleFrames = 0);
  // A gesture is being played.
  bool busy() const { return next_ < total_; }
  // Feeds this frame's event of the gesture; false when there was none.
  bool Tick(engine::InputSystem& input);

private:
  engine::Vec2 PositionAt(int64_t step) const;

  engine::Vec2 from_, to_;
  int64_t moves_ = 0;
  int settle_ = 0;
  bool eased_ = false;
  int64_t next_ = 0, total_ = 0;  // steps: down, moves..., settles..., up
};

}  // namespace pondra_app
