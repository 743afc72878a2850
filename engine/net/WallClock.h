// Calendar time for the services that store dates (first launch, last access
// log, fetch and throttle times, analytics lines). A desktop or phone run
// reads the system clock; a headless run starts at the system time and then
// moves with the World's real clock, so a simulated pause of an hour is an
// hour on the calendar too. Tests may shift it. Main thread only.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace engine {

class World;

// The calendar clock of one World (a service: WallClock::Of(world)).
class WallClock {
public:
  using TimePoint = std::chrono::system_clock::time_point;

  explicit WallClock(World& world);

  // The World's clock, made on first use.
  static WallClock& Of(World& world);

  TimePoint Now() const;
  // Moves the clock by `delta` from now on (a later launch, a clock set back).
  void Shift(std::chrono::system_clock::duration delta) { shift_ += delta; }
  // Makes Now() read `now` at this moment; the clock runs on from there.
  void Set(TimePoint now);

private:
  World& world_;
  bool followsRealClock_;
  TimePoint origin_;           // calendar time at real-clock zero (headless)
  std::chrono::system_clock::duration shift_{0};
};

// Calendar fields of a time point in local time and in UTC.
std::tm LocalFields(WallClock::TimePoint time);
std::tm UtcFields(WallClock::TimePoint time);
// Milliseconds within the second of a time point (0..999).
int MillisecondOf(WallClock::TimePoint time);
// "2024-05-01T12:34:56.789Z".
std::string FormatIsoUtc(WallClock::TimePoint time);

}  // namespace engine
