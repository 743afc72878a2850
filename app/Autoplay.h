// The built-in player of --autoplay: looks at what is on the screen and
// presses it through pointer input only, as a child would, so the game loop
// keeps turning without a person.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/World.h"

#include <string>
#include <vector>

namespace pondra_app {

class Autoplay {
public:
  // Called before every frame is stepped.
  void Tick(engine::World& world);

  // Seconds of real time the player waits before each press.
  double thinkSeconds = 1.5;

private:
  struct Gesture {
    std::vector<engine::Vec2> points;  // one per frame: first down, last up
    size_t next = 0;
  };
  bool PlanPress(engine::World& world);
  Gesture gesture_;
  double idleSince_ = -1;
};

// Screen point (pixels, origin bottom-left) at the centre of an object: a UI
// rectangle's centre or a world object's position through the main camera.
bool ScreenPointOf(engine::World& world, engine::GameObject& object, engine::Vec2& point);

}  // namespace pondra_app
