// Device profiles: what the game can know of the phone it runs on (screen size
// in pixels, safe area, density, platform, system language). Chosen with
// --device and --lang; the default language follows the environment's locale.
#pragma once
#include "engine/base/Math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Platform { Android, IPhonePlayer, Desktop, Web };
const char* ToString(Platform platform);

struct DeviceProfile {
  std::string name;            // "android-phone", ...
  int width = 1080;            // screen pixels, portrait
  int height = 1920;
  Rect safeArea{0, 0, 1080, 1920};  // pixels, origin bottom-left
  float density = 3.0f;        // pixels per density-independent pixel
  float dpi = 480.0f;
  Platform platform = Platform::Android;
  std::string model = "Pondra Phone";
  std::string language = "English";  // system language name ("Japanese", "English", "French", ...)
  std::string country = "US";        // ISO country of the locale

  // Known profiles: "android-phone" (default, 1080x1920 @3.0, full safe area),
  // "android-phone-tall" (1080x2340, insets top and bottom), "android-tablet"
  // (1536x2048 @2.0), "desktop", "iphone" ...
  static std::optional<DeviceProfile> ByName(std::string_view name);
  static std::vector<std::string> Names();
  static DeviceProfile Default() { return *ByName("android-phone"); }
};

// The language named by a locale string such as "ja_JP.UTF-8" ("Japanese"),
// "en_US" ("English"), "fr_FR" ("French"); "English" when unknown or "C".
std::string LanguageFromLocale(std::string_view locale);
// The country part of a locale ("ja_JP.UTF-8" -> "JP"); "" when none.
std::string CountryFromLocale(std::string_view locale);
// The locale of the environment: LC_ALL, else LC_MESSAGES, else LANG.
std::string EnvironmentLocale();

// The data directory: the explicit one when given, else $XDG_DATA_HOME/pondra,
// else ~/.local/share/pondra. Created when missing.
std::filesystem::path ResolveDataDir(const std::filesystem::path& explicitDir = {});

}  // namespace engine
