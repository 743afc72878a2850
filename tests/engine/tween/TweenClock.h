// Test clock for the tweening engine: frames as the World runs them (the
// clocks advance, the frame's work runs, then the tweens update), and a
// journal of callbacks stamped with the frame they ran on.
#pragma once
#include "engine/tween/Tween.h"

#include <functional>
#include <string>
#include <vector>

namespace tween_test {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kSlackSeconds = 1e-6;

class TweenClock {
public:
  engine::TweenManager tweens;
  double time = 0;          // game time: the sum of the scaled deltas
  int frame = 0;
  std::vector<std::string> journal;

  // One frame: game time moves on, `work` runs (as components would), then
  // the manager updates.
  void Frame(const std::function<void()>& work = {}, float dt = kFrameSeconds, float unscaled = -1) {
    ++frame;
    time += dt;
    if (work) work();
    tweens.Update(dt, unscaled < 0 ? dt : unscaled);
  }
  void Frames(int count, float dt = kFrameSeconds) {
    for (int i = 0; i < count; ++i) Frame({}, dt);
  }
  // Runs frames until `done` holds (at most `limit`); returns how many ran.
  int FramesUntil(const std::function<bool()>& done, int limit = 100000) {
    int n = 0;
    while (!done() && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }
  // The frame on which something made now, in frame `frame`, lasting
  // `seconds` must end: the first later frame whose time is at or past
  // time + seconds (never the frame it was made in).
  int FrameReaching(double seconds, float dt = kFrameSeconds) const {
    double t = time;
    int f = frame;
    do {
      t += dt;
      ++f;
    } while (t < time + seconds - kSlackSeconds);
    return f;
  }
  // A callback that writes "label@frame" to the journal.
  std::function<void()> Note(const std::string& label) {
    return [this, label] { journal.push_back(label + "@" + std::to_string(frame)); };
  }
};

}  // namespace tween_test
