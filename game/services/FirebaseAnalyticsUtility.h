// The game's one voice to the analytics service: the user properties that
// describe the installation (version, screen shape, age, play time, tracking
// permission, review answer) and the events of the review prompt and the
// tracking dialog; keeps the first launch time and the accumulated play time.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/WorldLocal.h"
#include "engine/net/WallClock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class AnalyticsClient;
}

namespace Kavuri::Helper::Firebase {

// Analytics of the game, on the persistent object "FirebaseAnalyticsUtility".
class FirebaseAnalyticsUtility : public engine::Component {
public:
  static constexpr const char* prefKeyFirstBootDateTimeUTCStr = "prefKeyFirstBootDateTimeUTCStr";
  static constexpr const char* prefKeyPlayTimeSeconds = "prefKeyPlayTimeSeconds";

  // The current world's single live instance, or nothing before the
  // start-up hook made it.
  static FirebaseAnalyticsUtility* Instance() { return _instance.Get().get(); }

  // Start of the current foreground stretch (UTC).
  engine::WallClock::TimePoint resumeDateTimeUTC{};

  void SetUserPropertyAppVersion();
  void SetUserPropertyAspectRatio();
  void SetUserPropertySinceFirstBoot();
  void SetUserPropertyPlayTime();
  void SetUserPropertyReviewRequestYes();
  void SetUserPropertyReviewRequestLater();
  void SetUserPropertyReviewRequestNever();
  void LogEventReviewRequestYes();
  void LogEventReviewRequestLater();
  void SetUserPropertyATTStatus(int status);
  void LogEventATTDialogCallback(int status);
  void SetUserPropertyIOSVersion(float version);

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The stored form of a UTC time: 100-ns ticks since 0001-01-01 with bit 62
  // set, in decimal; and back (nothing when the text is not such a number).
  static std::string ToStoredUtc(engine::WallClock::TimePoint time);
  static std::optional<engine::WallClock::TimePoint> FromStoredUtc(const std::string& text);
  // A single-precision number in the platform's default (shortest) text form.
  static std::string FloatText(float value);

private:
  static std::string GetStatusString(int status);
  void SavePlayTimeSeconds();
  engine::WallClock::TimePoint UtcNow() const;
  engine::AnalyticsClient& analytics() const;

  static inline engine::WorldLocal<engine::Ref<FirebaseAnalyticsUtility>> _instance;
};

}  // namespace Kavuri::Helper::Firebase
