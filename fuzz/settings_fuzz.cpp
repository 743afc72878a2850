// Fuzz target: settings.json and --set assignments. Parsing never crashes,
// and every range-checked read stays in its range whatever the file holds.
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = engine::Settings::Parse(text);
  engine::Settings s = settings ? *settings : engine::Settings();
  s.ApplyOverride(text);
  for (const char* key : {"analytics.upload_interval_s", "remote_config.fetch_timeout_s", "a", "a.b", ""}) {
    double d = s.GetNumberInRange(key, 30, 0.01, 86400);
    FUZZ_CHECK(d >= 0.01 && d <= 86400);
    long long n = s.GetIntInRange(key, 50, 1, 100000);
    FUZZ_CHECK(n >= 1 && n <= 100000);
    (void)s.GetString(key);
    (void)s.GetStrings(key);
  }
  return 0;
}
