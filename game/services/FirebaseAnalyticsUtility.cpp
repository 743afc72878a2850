// FirebaseAnalyticsUtility: the properties and events, the first launch time
// in its ticks form, and the play time saved at each pause and at quit.
#include "game/services/FirebaseAnalyticsUtility.h"

#include "engine/base/Log.h"
#include "engine/base/Portability.h"
#include "engine/core/World.h"
#include "engine/sdk/AnalyticsClient.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Kavuri::Helper::Firebase {
namespace {
using std::chrono::duration;
using std::chrono::duration_cast;

// 100-ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
// The largest tick count a date can have (9999-12-31 23:59:59.9999999).
constexpr std::int64_t kMaxTicks = 3155378975999999999LL;
// A stored value keeps its kind in the top two bits and its ticks in the lower 62. Bit 62 alone
// marks UTC, and kMaxTicks is below it, so the two never overlap.
constexpr std::int64_t kUtcKindBit = std::int64_t(1) << 62;
// Unsigned, because 3 shifted by 62 does not fit in a signed 64-bit integer.
constexpr std::uint64_t kKindBits = std::uint64_t(3) << 62;
using Ticks = duration<std::int64_t, std::ratio<1, 10000000>>;

// Accepts only a whole number that fills the entire text: "12x", " 5", an empty string and a value
// too large for 64 bits all give nullopt.
std::optional<std::int64_t> ParseInt64(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Truncated toward zero to a 32-bit integer (saturated outside its range).
int TruncateToInt32(double value) {
  // NaN is the one value unequal to itself, and it has no integer form.
  if (!(value == value)) return 0;
  double t = std::trunc(value);
  // The limits are tested before the cast, since casting an out-of-range double to int is
  // undefined.
  if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(t);
}

}  // namespace

// For example, 1970-01-01 00:00 UTC has 621355968000000000 ticks and is stored as
// "5233041986427387904" once the UTC bit is set.
std::string FirebaseAnalyticsUtility::ToStoredUtc(engine::WallClock::TimePoint time) {
  std::int64_t ticks = duration_cast<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
  return std::to_string(ticks | kUtcKindBit);
}

std::optional<engine::WallClock::TimePoint> FirebaseAnalyticsUtility::FromStoredUtc(const std::string& text) {
  auto stored = ParseInt64(text);
  if (!stored) return std::nullopt;
  // Both kind bits are cleared, whatever they were, so the result is never negative and the time
  // is read as UTC.
  auto ticks = std::int64_t(std::uint64_t(*stored) & ~kKindBits);
  if (ticks > kMaxTicks) return std::nullopt;
  // Beyond what the system clock can hold (about 1678 to 2262): not a time we wrote.
  using Clock = engine::WallClock::TimePoint::duration;
  // A clock coarser than a tick (microseconds in the browser build) holds every tick count.
  constexpr std::int64_t kLimit = std::ratio_less_equal_v<Clock::period, Ticks::period>
                                      ? duration_cast<Ticks>(Clock::max()).count()
                                      : std::numeric_limits<std::int64_t>::max();
  std::int64_t sinceUnix = ticks - kUnixEpochTicks;
  // Converting to a nanosecond clock multiplies by 100, which would overflow past this limit. The
  // text "0" means year 1, or -621355968000000000 ticks from 1970, and is refused there.
  if (sinceUnix >= kLimit || sinceUnix <= -kLimit) return std::nullopt;
  return engine::WallClock::TimePoint(duration_cast<Clock>(Ticks(sinceUnix)));
}

std::string FirebaseAnalyticsUtility::FloatText(float value) {
  char text[32];
  auto [end, ec] = engine::port::FloatToChars(text, text + sizeof text, value);
  // The buffer is not null-terminated, so the string is built from the range up to end.
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

void FirebaseAnalyticsUtility::Awake() {
  // A reference to this World's own slot, so the assignment below registers the instance for that
  // World.
  auto& registered = _instance.In(world());
  if (registered && registered.get() != this) {
    // A second instance removes its whole object and returns before registering, leaving the first
    // one and its running play time untouched.
    world().Destroy(gameObject());
    return;
  }
  registered = this;
  world().DontDestroyOnLoad(gameObject());
  resumeDateTimeUTC = UtcNow();
}

// Pausing banks the time since the last resume; resuming moves the start to now, so the time spent
// paused is left out of the next sum.
void FirebaseAnalyticsUtility::OnApplicationPause(bool paused) {
  if (paused)
    SavePlayTimeSeconds();
  else
    resumeDateTimeUTC = UtcNow();
}

void FirebaseAnalyticsUtility::OnApplicationQuit() { SavePlayTimeSeconds(); }

engine::WallClock::TimePoint FirebaseAnalyticsUtility::UtcNow() const { return engine::WallClock::Of(world()).Now(); }

engine::AnalyticsClient& FirebaseAnalyticsUtility::analytics() const { return engine::AnalyticsClient::Of(world()); }

void FirebaseAnalyticsUtility::SetUserPropertyAppVersion() {
  analytics().SetUserProperty("app_version", world().settings().GetString("app.version"));
}

void FirebaseAnalyticsUtility::SetUserPropertyAspectRatio() {
  const auto& device = world().device();
  // Without a height there is no ratio, so the property is not sent at all.
  if (device.height == 0) return;
  // The casts keep the fraction: 1080 by 1920 gives 0.5625.
  analytics().SetUserProperty("aspect_ratio", FloatText(float(device.width) / float(device.height)));
}

// Reports the age of the installation's stored first launch. The launch that writes the time
// reports 0 days and 0 minutes.
void FirebaseAnalyticsUtility::SetUserPropertySinceFirstBoot() {
  auto& prefs = world().prefs();
  std::string stored = prefs.GetString(prefKeyFirstBootDateTimeUTCStr);
  std::optional<engine::WallClock::TimePoint> firstBoot;
  if (!stored.empty()) firstBoot = FromStoredUtc(stored);
  int days = 0;
  int minutes = 0;
  if (!firstBoot) {
    // First launch, or a stored value that is not a time: start counting now.
    prefs.SetString(prefKeyFirstBootDateTimeUTCStr, ToStoredUtc(UtcNow()));
    // Saved at once, so that the starting point does not depend on a later save.
    prefs.Save();
  } else {
    // Both figures are totals, not a days-and-remainder pair: 90000 seconds give 1 day and 1500
    // minutes. If the clock was set back 30 minutes before the first launch, they are 0 and -30.
    days = TruncateToInt32(duration<double, std::ratio<86400>>(UtcNow() - *firstBoot).count());
    minutes = TruncateToInt32(duration<double, std::ratio<60>>(UtcNow() - *firstBoot).count());
  }
  analytics().SetUserProperty("since_first_boot_days", std::to_string(days));
  analytics().SetUserProperty("since_first_boot_minutes", std::to_string(minutes));
  engine::Log::Info("since_first_boot_days:" + std::to_string(days));
  engine::Log::Info("since_first_boot_minutes:" + std::to_string(minutes));
}

void FirebaseAnalyticsUtility::SetUserPropertyPlayTime() {
  // Missing or unreadable text counts as 0 seconds. The division drops the rest, so 145 seconds
  // are reported as 2 minutes.
  std::int64_t seconds = ParseInt64(world().prefs().GetString(prefKeyPlayTimeSeconds, "0")).value_or(0);
  std::int64_t minutes = seconds / 60;
  analytics().SetUserProperty("play_time_minutes", std::to_string(minutes));
  engine::Log::Info("play_time_secs:" + std::to_string(seconds));
  engine::Log::Info("play_time_minutes:" + std::to_string(minutes));
}

// Adds the whole seconds since resumeDateTimeUTC to the stored total: "100" and 45.9 seconds
// become "145". The new total must be written before the last call, which reads it back from the
// prefs to report it.
void FirebaseAnalyticsUtility::SavePlayTimeSeconds() {
  auto& prefs = world().prefs();
  std::int64_t stored = ParseInt64(prefs.GetString(prefKeyPlayTimeSeconds, "0")).value_or(0);
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(UtcNow() - resumeDateTimeUTC).count();
  prefs.SetString(prefKeyPlayTimeSeconds, std::to_string(stored + elapsed));
  prefs.Save();
  SetUserPropertyPlayTime();
}

std::string FirebaseAnalyticsUtility::GetStatusString(int status) {
  switch (status) {
    case 1: return "restricted";
    case 2: return "denied";
    case 3: return "authorized";
    case -1: return "undefined";
    // Covers 0 and any status not listed, so an unknown number is reported as not determined.
    default: return "notDetermined";
  }
}

// The three review answers share one property, so a later answer replaces the earlier one.
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestYes() { analytics().SetUserProperty("review_request", "yes"); }
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestLater() {
  analytics().SetUserProperty("review_request", "later");
}
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestNever() {
  analytics().SetUserProperty("review_request", "never");
}
void FirebaseAnalyticsUtility::LogEventReviewRequestYes() { analytics().LogEvent("review_request_yes"); }
void FirebaseAnalyticsUtility::LogEventReviewRequestLater() { analytics().LogEvent("review_request_later"); }

void FirebaseAnalyticsUtility::SetUserPropertyATTStatus(int status) {
  analytics().SetUserProperty("current_att_status", GetStatusString(status));
}

// Takes its text from GetStatusString like the user property, so both name a status alike.
void FirebaseAnalyticsUtility::LogEventATTDialogCallback(int status) {
  analytics().LogEvent("ATTDialogCallback", {{"att_status", GetStatusString(status)}});
}

void FirebaseAnalyticsUtility::SetUserPropertyIOSVersion(float version) {
  analytics().SetUserProperty("ios_version", FloatText(version));
}

}  // namespace Kavuri::Helper::Firebase
