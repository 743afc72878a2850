// Reports app starts to the maker's web server: at start and on each return
// from the background, one GET with the installation's user id, country and
// version code, at most once per 60 minutes; the answer is only logged.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/WorldLocal.h"
#include "engine/net/WallClock.h"

#include <optional>
#include <string>

namespace Kavuri::Helper::KavuriAccessLogger {

// The access log, on the persistent object "KavuriAccessLogger".
class KavuriAccessLogger : public engine::Component {
public:
  static constexpr int CONNECTION_TIMEOUT = 10;                            // seconds
  static constexpr const char* dateTimeStrFormat = "yyyyMMddHHmmssfff";
  static constexpr double sendLogInterval = 60.0;                          // minutes
  static constexpr const char* prefKeySendLogInterval = "prefKeySendLogInterval";

  // The maker's web server (the build setting access_log.base_url) and the
  // paths built on it when the component is created; each world has its own.
  static inline engine::WorldLocal<std::string> BASE_URL;
  static inline engine::WorldLocal<std::string> kPhoneAdFlagURL_JP;
  static inline engine::WorldLocal<std::string> kPhoneAdFlagURL_EN;
  static inline engine::WorldLocal<std::string> kPadAdFlagURL_JP;
  static inline engine::WorldLocal<std::string> kPadAdFlagURL_EN;
  static inline engine::WorldLocal<std::string> kAndroidAdFlagURL_JP;
  static inline engine::WorldLocal<std::string> kAndroidAdFlagURL_EN;

  void SendLog();
  engine::Task _SendLog();

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

  // Sets BASE_URL and the paths in the current world.
  static void BuildUrls(const std::string& baseUrl);
  // Local time in the stored form "yyyyMMddHHmmssfff" (17 digits).
  static std::string FormatLocalTime(engine::WallClock::TimePoint time);
  // Milliseconds of the local calendar fields in that form (counted as if
  // the local time were UTC, so that two local times subtract as their
  // fields read); nothing unless the text is exactly a valid time in it.
  static std::optional<long long> ParseLocalTime(const std::string& text);
  // A query value as it stands in the URL: unchanged, except that the
  // characters no URL can hold (space, control characters, '#') are
  // percent-encoded.
  static std::string UrlValue(const std::string& value);

private:
  bool checkInterval();
  bool isJP() const;
};

}  // namespace Kavuri::Helper::KavuriAccessLogger
