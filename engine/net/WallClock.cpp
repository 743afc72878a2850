// The calendar clock: system time, or system time at start plus the World's
// real clock in headless runs.
#include "engine/net/WallClock.h"

#include "engine/core/World.h"

#include <cstdio>

namespace engine {
namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;

std::chrono::system_clock::duration RealClockOf(const World& world) {
  return duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(world.time().unscaledTime));
}
}  // namespace

WallClock::WallClock(World& world)
    : world_(world), followsRealClock_(world.headless()) {
  // Taking off the time already elapsed makes Now start at the system time. If the world stands at
  // 5 s at 12:00:00, the origin is 11:59:55, and at 8 s Now gives 12:00:03.
  origin_ = std::chrono::system_clock::now() - RealClockOf(world);
}

WallClock& WallClock::Of(World& world) {
  if (auto* clock = world.Get<WallClock>()) return *clock;
  return world.Emplace<WallClock>(world);
}

WallClock::TimePoint WallClock::Now() const {
  TimePoint base = followsRealClock_ ? origin_ + RealClockOf(world_) : std::chrono::system_clock::now();
  return base + shift_;
}

// Now already includes the old shift, so only the difference is added: with a base of 100 and a
// shift of 20, setting 150 adds 30. The clock runs on from there.
void WallClock::Set(TimePoint now) { shift_ += now - Now(); }

std::tm LocalFields(WallClock::TimePoint time) {
  // Floor, not truncation, so times before 1970 fall into the second that MillisecondOf counts
  // from.
  std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(time));
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields;
}

std::tm UtcFields(WallClock::TimePoint time) {
  std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(time));
  std::tm fields{};
  gmtime_r(&t, &fields);
  return fields;
}

int MillisecondOf(WallClock::TimePoint time) {
  auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
  // The remainder is negative before 1970: -1 becomes 999, which belongs to second -1.
  return int(ms < 0 ? ms + 1000 : ms);
}

std::string FormatIsoUtc(WallClock::TimePoint time) {
  std::tm f = UtcFields(time);
  char text[80];
  // tm counts years from 1900 and months from 0.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, MillisecondOf(time));
  return text;
}

}  // namespace engine
