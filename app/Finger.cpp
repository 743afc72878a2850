#include "app/Finger.h"

#include "engine/input/InputSystem.h"

#include <algorithm>

namespace pondra_app {

using engine::Vec2;

void Finger::Tap(Vec2 at) { Drag(at, at, 0); }

void Finger::Drag(Vec2 from, Vec2 to, int64_t moveFrames, bool eased, int settleFrames) {
  from_ = from;
  to_ = to;
  moves_ = std::max<int64_t>(0, moveFrames);
  settle_ = std::max(0, settleFrames);
  eased_ = eased;
  next_ = 0;
  total_ = 1 + moves_ + settle_ + 1;
}

Vec2 Finger::PositionAt(int64_t step) const {
  if (step <= 0) return from_;
  if (step <= moves_) {
    float t = float(double(step) / double(moves_));
    if (eased_) t = t * t * (3 - 2 * t);
    return step == moves_ ? to_ : Vec2::Lerp(from_, to_, t);
  }
  if (step <= moves_ + settle_) return to_ + Vec2{(step - moves_) % 2 ? -1.0f : 1.0f, 0};
  return to_;
}

bool Finger::Tick(engine::InputSystem& input) {
  if (!busy()) return false;
  const Vec2 p = PositionAt(next_);
  if (next_ == 0) input.PointerDown(p.x, p.y);
  else if (next_ + 1 == total_) input.PointerUp(p.x, p.y);
  else input.PointerMove(p.x, p.y);
  ++next_;
  return true;
}

}  // namespace pondra_app
