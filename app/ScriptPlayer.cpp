/*
 * Plays the command list through the shared finger, the keyboard and the world. Each Tick first
 * lets a running gesture have the frame, then works on from next_ until a command takes the frame:
 * an unfinished wait, a gesture, a pause or quit. Finished waits, screenshots, keys and taps on
 * objects not found let the next command run in the same frame.
 */
#include "app/ScriptPlayer.h"

#include "app/ScreenPoints.h"
#include "engine/backends/Backend.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace pondra_app {

namespace {
// Frames a drag of `seconds` moves for: at least one, at most about a year.
int64_t DragFrames(double seconds) {
  constexpr double kMaxFrames = 60.0 * 60 * 60 * 24 * 365;
  double frames = std::round(seconds * 60);
  // Written as a negation so that NaN also gives one frame. 0.5 s gives 30 frames; 0.001 s rounds
  // to 0 and becomes 1.
  if (!(frames >= 1)) return 1;
  return int64_t(std::min(frames, kMaxFrames));
}
}  // namespace

void ScriptPlayer::Tick(engine::World& world) {
  if (finger_.Tick(engine::InputSystem::Of(world))) return;
  const double now = world.time().unscaledTime;
  // Script coordinates have their origin top-left; pointer input bottom-left.
  const float h = float(world.device().height);
  while (next_ < commands_.size()) {
    const ScriptCommand& c = commands_[next_];
    using K = ScriptCommand::Kind;
    if (c.kind == K::Wait) {
      // The deadline counts from the first frame that reaches this wait; a negative waitUntil_
      // means none is set yet.
      if (waitUntil_ < 0) waitUntil_ = now + c.seconds;
      if (now + 1e-9 < waitUntil_) return;
      waitUntil_ = -1;
      ++next_;
      continue;
    }
    ++next_;
    switch (c.kind) {
      case K::Tap: finger_.Tap({c.x1, h - c.y1}); break;
      case K::TapObject: {
        engine::GameObject* obj = world.Find(c.text);
        engine::Vec2 p;
        if (!obj || !ScreenPointOf(world, *obj, p)) {
          engine::Log::Warning("script: no object to tap: " + c.text);
          continue;
        }
        finger_.Tap(p);
        break;
      }
      case K::Drag: finger_.Drag({c.x1, h - c.y1}, {c.x2, h - c.y2}, DragFrames(c.seconds)); break;
      case K::Pause:
        world.SetApplicationPaused(true);
        world.AdvanceRealTime(c.seconds);
        world.SetApplicationPaused(false);
        return;
      case K::Screenshot:
        if (!engine::SaveScreenshot(world, c.text)) engine::Log::Warning("script: screenshot failed: " + c.text);
        continue;
      case K::Key: {
        auto& keyboard = engine::Keyboard::Of(world);
        // For "LeftShift+G" the pieces start at 0 and 10; then start becomes 12, past the size of
        // 11, and the loop ends. Unknown names are skipped.
        for (size_t start = 0; start <= c.text.size();) {
          size_t plus = c.text.find('+', start);
          if (plus == std::string::npos) plus = c.text.size();
          if (auto key = engine::KeyFromName(std::string_view(c.text).substr(start, plus - start))) keyboard.Tap(*key);
          start = plus + 1;
        }
        continue;
      }
      case K::Quit: world.Quit(); return;
      case K::Wait: break;
    }
    // Starts the new gesture in this same frame; the call at the top carries it on in later ones.
    finger_.Tick(engine::InputSystem::Of(world));
    return;
  }
}

}  // namespace pondra_app
