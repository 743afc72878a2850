// Plays a parsed script (app/Script.h) into a world, frame by frame: waits
// count real time, taps and drags go through the shared finger, `pause`
// sends the app to the background for its seconds, `screenshot` saves the
// frame, `quit` ends the run.
#pragma once
#include "app/Finger.h"
#include "app/Script.h"

#include <vector>

namespace engine {
class World;
}

namespace pondra_app {

class ScriptPlayer {
public:
  explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

  // Every command has been played and the last gesture has ended.
  bool done() const { return next_ >= commands_.size() && !finger_.busy(); }

  // Called before every frame is stepped.
  void Tick(engine::World& world);

private:
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  double waitUntil_ = -1;
  Finger finger_;
};

}  // namespace pondra_app
