// Device profiles, the system language from the locale, and the data
// directory. Profiles are plain tables; language and country are filled in
// from the environment's locale each time a profile is made.
#include "engine/base/Device.h"

#include "engine/base/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace engine {
namespace fs = std::filesystem;

namespace {

struct ProfileRow {
  const char* name;
  int width, height;   // pixels, portrait
  int insetTop;        // pixels of the notch or status bar outside the safe area
  int insetBottom;     // pixels of the home indicator or gesture bar
  float density;       // pixels per density-independent pixel
  float dpi;
  Platform platform;
  const char* model;
};

// The first entry is the default profile.
constexpr ProfileRow kProfiles[] = {
    {"android-phone", 1080, 1920, 0, 0, 3.0f, 480, Platform::Android, "Pondra Phone"},
    {"android-phone-tall", 1080, 2340, 96, 48, 2.75f, 440, Platform::Android, "Pondra Phone Tall"},
    {"android-tablet", 1536, 2048, 0, 0, 2.0f, 320, Platform::Android, "Pondra Tablet"},
    {"iphone", 1170, 2532, 141, 102, 3.0f, 460, Platform::IPhonePlayer, "Pondra Phone iOS"},
    {"desktop", 720, 1280, 0, 0, 1.0f, 96, Platform::Desktop, "Desktop"},
    {"web", 720, 1280, 0, 0, 1.0f, 96, Platform::Web, "Browser"},
};

struct LanguageName {
  const char* code;  // ISO 639-1
  const char* name;
};

constexpr LanguageName kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},
    {"da", "Danish"},    {"de", "German"},     {"el", "Greek"},      {"en", "English"},   {"es", "Spanish"},
    {"et", "Estonian"},  {"eu", "Basque"},     {"fi", "Finnish"},    {"fr", "French"},    {"he", "Hebrew"},
    {"hi", "Hindi"},     {"hu", "Hungarian"},  {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},
    {"ja", "Japanese"},  {"ko", "Korean"},     {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"nb", "Norwegian"},
    {"nl", "Dutch"},     {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},    {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"sk", "Slovak"},     {"sl", "Slovenian"}, {"sv", "Swedish"},
    {"th", "Thai"},      {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

// The parts of "ll_CC.codeset@modifier" or "ll-Script-CC" before the codeset.
std::vector<std::string> LocaleParts(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= locale.size()) {
    size_t sep = locale.find_first_of("_-", start);
    if (sep == std::string_view::npos) sep = locale.size();
    parts.emplace_back(locale.substr(start, sep - start));
    start = sep + 1;
  }
  return parts;
}

bool AllLetters(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isalpha(c)) return false;
  return true;
}

bool AllDigits(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

DeviceProfile MakeProfile(const ProfileRow& row) {
  DeviceProfile p;
  p.name = row.name;
  p.width = row.width;
  p.height = row.height;
  p.safeArea = Rect(0, float(row.insetBottom), float(row.width), float(row.height - row.insetTop - row.insetBottom));
  p.density = row.density;
  p.dpi = row.dpi;
  p.platform = row.platform;
  p.model = row.model;
  std::string locale = EnvironmentLocale();
  p.language = LanguageFromLocale(locale);
  std::string country = CountryFromLocale(locale);
  if (!country.empty()) p.country = country;  // a locale without one keeps the default
  return p;
}

}  // namespace

const char* ToString(Platform platform) {
  switch (platform) {
    case Platform::Android: return "Android";
    case Platform::IPhonePlayer: return "IPhonePlayer";
    case Platform::Desktop: return "Desktop";
    case Platform::Web: return "Web";
  }
  return "Android";
}

std::optional<DeviceProfile> DeviceProfile::ByName(std::string_view name) {
  for (const auto& row : kProfiles)
    if (name == row.name) return MakeProfile(row);
  return std::nullopt;
}

std::vector<std::string> DeviceProfile::Names() {
  std::vector<std::string> names;
  for (const auto& row : kProfiles) names.emplace_back(row.name);
  return names;
}

std::string LanguageFromLocale(std::string_view locale) {
  std::string code = LocaleParts(locale).front();
  for (char& c : code) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& lang : kLanguages)
    if (code == lang.code) return lang.name;
  return "English";  // "C", "POSIX", empty or a language we do not name
}

std::string CountryFromLocale(std::string_view locale) {
  auto parts = LocaleParts(locale);
  // Skip a script such as "Hant" in "zh-Hant-TW"; a region is two letters or three digits.
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string& part = parts[i];
    if (part.size() == 2 && AllLetters(part)) {
      for (char& c : part) c = char(std::toupper(static_cast<unsigned char>(c)));
      return part;
    }
    if (part.size() == 3 && AllDigits(part)) return part;
  }
  return "";
}

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = NonEmptyEnv(name)) return v;
  return "";
}

fs::path ResolveDataDir(const fs::path& explicitDir) {
  fs::path dir;
  if (!explicitDir.empty()) {
    dir = explicitDir;
  } else if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    dir = fs::path(xdg) / "pondra";  // a relative XDG_DATA_HOME is invalid and ignored
  } else {
    const char* home = NonEmptyEnv("HOME");
    if (!home) {
      if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    dir = fs::path(home ? home : ".") / ".local" / "share" / "pondra";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Log::Warning("Device: cannot create data directory " + dir.string() + " (" + ec.message() + ")");
  return dir;
}

}  // namespace engine
