// Game and real clocks. The game clock is scaled by timeScale and stands
// still while the application is paused; the real clock does not care.
#pragma once

namespace engine {

struct Time {
  double time = 0;                 // game seconds since start
  double deltaTime = 0;            // game seconds of this frame
  double unscaledTime = 0;         // real seconds since start (the real clock)
  double unscaledDeltaTime = 0;    // real seconds of this frame
  double timeScale = 1;
  long long frameCount = 0;
  int targetFrameRate = -1;        // -1: as the backend likes
  // Small slack when comparing clocks with deadlines, so that 60 steps of
  // 1/60 s count as one full second.
  static constexpr double kEpsilon = 1e-7;
};

}  // namespace engine
