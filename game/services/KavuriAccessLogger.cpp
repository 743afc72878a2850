// KavuriAccessLogger: the 60-minute check on the stored local time, the
// positional query and the request as a frame task.
#include "game/services/KavuriAccessLogger.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/sdk/JavaBridge.h"
#include "game/services/AccessLoggerPlatformUtility.h"

#include <cstdio>
#include <ctime>

namespace Kavuri::Helper::KavuriAccessLogger {
namespace {

// Reads the calendar fields as if they were UTC, the same way ParseLocalTime does, so the two
// results can be subtracted. The fields are taken by value because timegm normalizes the struct it
// is given.
long long FieldsAsMs(std::tm fields, int millisecond) {
  return (long long)(timegm(&fields)) * 1000 + millisecond;
}

}  // namespace

void KavuriAccessLogger::BuildUrls(const std::string& baseUrl) {
  BASE_URL = baseUrl;
  kPhoneAdFlagURL_JP = baseUrl + "/apps_settings/ipn/ad/PondraJP";
  kPhoneAdFlagURL_EN = baseUrl + "/apps_settings/ipn/ad/PondraEN";
  kPadAdFlagURL_JP = baseUrl + "/apps_settings/ipa/ad/PondraPadJP";
  kPadAdFlagURL_EN = baseUrl + "/apps_settings/ipa/ad/PondraPadEN";
  kAndroidAdFlagURL_JP = baseUrl + "/apps_settings/and/ad/PondraJP";
  kAndroidAdFlagURL_EN = baseUrl + "/apps_settings/and/ad/PondraEN";
}

// Each field is zero-padded to a fixed width, which lets ParseLocalTime cut the text by position:
// 07:08:09 and 45 ms end it with "070809045".
std::string KavuriAccessLogger::FormatLocalTime(engine::WallClock::TimePoint time) {
  std::tm f = engine::LocalFields(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec, engine::MillisecondOf(time));
  return text;
}

std::optional<long long> KavuriAccessLogger::ParseLocalTime(const std::string& text) {
  // Length and digits are checked first, so the std::stoi calls below cannot throw on a damaged
  // preference.
  if (text.size() != 17) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  auto number = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  std::tm f{};
  f.tm_year = number(0, 4) - 1900;
  f.tm_mon = number(4, 2) - 1;
  f.tm_mday = number(6, 2);
  f.tm_hour = number(8, 2);
  f.tm_min = number(10, 2);
  f.tm_sec = number(12, 2);
  int millisecond = number(14, 3);
  if (f.tm_year + 1900 < 1 || f.tm_mon < 0 || f.tm_mon > 11 || f.tm_mday < 1 || f.tm_hour > 23 || f.tm_min > 59 ||
      f.tm_sec > 59)
    return std::nullopt;
  // A day past the month's end (Feb 30) would roll over: not a valid date.
  std::tm check = f;
  // timegm turns 31 April into 1 May in the copy; the changed day or month gives the invalid date
  // away.
  std::time_t t = timegm(&check);
  if (check.tm_mday != f.tm_mday || check.tm_mon != f.tm_mon) return std::nullopt;
  return (long long)(t) * 1000 + millisecond;
}

std::string KavuriAccessLogger::UrlValue(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, the bytes of UTF-8 text would be negative and
  // pass the <= 0x20 test. As it is they go through unchanged. "a b#" becomes "a%20b%23".
  for (unsigned char c : value) {
    if (c <= 0x20 || c == 0x7F || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// The paths have to exist before Start, which may send at once.
void KavuriAccessLogger::Awake() {
  BuildUrls(world().settings().GetString("access_log.base_url"));
  world().DontDestroyOnLoad(gameObject());
}

void KavuriAccessLogger::Start() { SendLog(); }

// Pausing does nothing; only the return to the foreground tries to send, and the interval check
// drops a return that comes too soon.
void KavuriAccessLogger::OnApplicationPause(bool paused) {
  if (!paused) SendLog();
}

bool KavuriAccessLogger::isJP() const { return world().device().language == "Japanese"; }

void KavuriAccessLogger::SendLog() {
  engine::Log::Info("SendLog");
  if (checkInterval()) StartTask(_SendLog());
}

// Not a plain query: when it answers true it has already stored the current time as the last send.
bool KavuriAccessLogger::checkInterval() {
  auto& prefs = world().prefs();
  engine::WallClock::TimePoint now = engine::WallClock::Of(world()).Now();
  std::string stored = prefs.GetString(prefKeySendLogInterval);
  // A missing or malformed stored time parses to nothing, so the first run sends straight away.
  if (auto last = ParseLocalTime(stored)) {
    long long nowMs = FieldsAsMs(engine::LocalFields(now), engine::MillisecondOf(now));
    double minutes = double(nowMs - *last) / 60000.0;
    // After 59 min 59.999 s the difference is 3,599,999 ms, just under 60 minutes, and nothing is
    // sent; at exactly 60 it is.
    if (minutes < sendLogInterval) return false;
  }
  // Recorded before the request goes out, so a failed send also waits out the interval.
  prefs.SetString(prefKeySendLogInterval, FormatLocalTime(now));
  prefs.Save();
  return true;
}

engine::Task KavuriAccessLogger::_SendLog() {
  std::string base = isJP() ? kAndroidAdFlagURL_JP.Get() : kAndroidAdFlagURL_EN.Get();
  std::string id, app, country;
  try {
    id = AccessLoggerPlatformUtility::AccesslogIdv2();
    app = AccessLoggerPlatformUtility::AccesslogApp();
    country = AccessLoggerPlatformUtility::AccesslogCtry();
  } catch (const engine::JavaException& e) {
    // The send ends here; the send time is already recorded.
    engine::Log::Error(e.what());
    co_return;
  }
  // The values carry no names, so their order (id, country, app) is their only meaning and must
  // not change.
  std::string url = base + "?" + UrlValue(id) + "&" + UrlValue(country) + "&" + UrlValue(app);
  engine::Log::Info(url);
  auto request = engine::HttpClient::Of(world()).Get(url, CONNECTION_TIMEOUT);
  // Suspends this task until the request has ended; the request is kept in a local so that its
  // result can be read afterwards.
  co_await request;
  if (request->isNetworkError()) {
    engine::Log::Info(request->error());
  } else {
    engine::Log::Info("Response Code:" + std::to_string(request->responseCode()));
    engine::Log::Info(request->text());
  }
}

}  // namespace Kavuri::Helper::KavuriAccessLogger
