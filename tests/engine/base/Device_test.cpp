// Device profiles, the system language from the locale, and where the data
// directory goes.
#include "engine/base/Device.h"

#include "tests/engine/base/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace engine {
namespace {
namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
  // Only the variables named here are restored, so a test has to list each one it passes to Set.
  // The values are copied into strings because the pointer from getenv may stop being valid once
  // the environment changes. Nothing is cleared: until Set is called, a variable keeps what the
  // process started with.
  EnvGuard(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  // A variable that was unset is removed again, not left behind as an empty string.
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // Null removes the variable and "" sets it to empty. The tests need both, since the code under
  // test has to treat the two alike.
  void Set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }

private:
  // nullopt marks a variable that did not exist when the guard was made.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DeviceProfile, KnownProfilesDescribeTheirScreens) {
  struct Case {
    const char* name;
    int width, height;
    Rect safeArea;
    float density, dpi;
    Platform platform;
  };
  // The safe area is x, y, width and height in screen pixels. For iphone, 102 + 2289 = 2391, which
  // leaves 141 of the 2532 rows beyond its far edge.
  const Case cases[] = {
      {"android-phone", 1080, 1920, {0, 0, 1080, 1920}, 3.0f, 480, Platform::Android},
      {"android-phone-tall", 1080, 2340, {0, 48, 1080, 2196}, 2.75f, 440, Platform::Android},
      {"android-tablet", 1536, 2048, {0, 0, 1536, 2048}, 2.0f, 320, Platform::Android},
      {"iphone", 1170, 2532, {0, 102, 1170, 2289}, 3.0f, 460, Platform::IPhonePlayer},
      {"desktop", 720, 1280, {0, 0, 720, 1280}, 1.0f, 96, Platform::Desktop},
      {"web", 720, 1280, {0, 0, 720, 1280}, 1.0f, 96, Platform::Web},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = DeviceProfile::ByName(c.name);
    // This has to be an ASSERT, because the lines below dereference p.
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    EXPECT_EQ(p->safeArea, c.safeArea);
    EXPECT_FLOAT_EQ(p->density, c.density);
    EXPECT_FLOAT_EQ(p->dpi, c.dpi);
    EXPECT_EQ(p->platform, c.platform);
    EXPECT_FALSE(p->model.empty());
    names.push_back(c.name);
  }
  // ElementsAreArray compares order as well as content, so a new profile needs a row in the table
  // above at the same position as in Names().
  EXPECT_THAT(DeviceProfile::Names(), testing::ElementsAreArray(names));
  EXPECT_EQ(DeviceProfile::Default().name, "android-phone");
  // "android" begins three of the names, but the lookup wants a whole name.
  EXPECT_FALSE(DeviceProfile::ByName("android").has_value());
  EXPECT_FALSE(DeviceProfile::ByName("").has_value());
}

TEST(DeviceProfile, PlatformsHaveTheirNames) {
  EXPECT_STREQ(ToString(Platform::Android), "Android");
  EXPECT_STREQ(ToString(Platform::IPhonePlayer), "IPhonePlayer");
  EXPECT_STREQ(ToString(Platform::Desktop), "Desktop");
  EXPECT_STREQ(ToString(Platform::Web), "Web");
}

TEST(Locale, LanguageAndCountryComeFromTheLocaleString) {
  struct Case {
    const char* locale;
    const char* language;
    const char* country;
  };
  // The encoding after '.' and the modifier after '@' are ignored, '_' and '-' both separate, and
  // case does not matter. The country is not simply the second part: zh-Hant-TW gives TW, and
  // es_419 gives a numeric region. An unknown language falls back to English but keeps its
  // country, as xx_YY does with YY.
  const Case cases[] = {
      {"ja_JP.UTF-8", "Japanese", "JP"},  {"ja", "Japanese", ""},           {"JA_jp", "Japanese", "JP"},
      {"en_US", "English", "US"},         {"en-GB", "English", "GB"},       {"fr_FR.UTF-8@euro", "French", "FR"},
      {"fr_CA", "French", "CA"},          {"de_DE.ISO-8859-1", "German", "DE"}, {"es_419", "Spanish", "419"},
      {"es_MX", "Spanish", "MX"},         {"it_IT", "Italian", "IT"},       {"pt_BR.UTF-8", "Portuguese", "BR"},
      {"zh_CN.GB18030", "Chinese", "CN"}, {"zh-Hant-TW", "Chinese", "TW"},  {"ko_KR.eucKR", "Korean", "KR"},
      {"ru_RU.KOI8-R", "Russian", "RU"},  {"nl_NL", "Dutch", "NL"},         {"sr_RS@latin", "English", "RS"},
      {"C", "English", ""},               {"C.UTF-8", "English", ""},       {"POSIX", "English", ""},
      {"", "English", ""},                {"xx_YY", "English", "YY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
    EXPECT_EQ(CountryFromLocale(c.locale), c.country) << c.locale;
  }
}

// The variables are removed one at a time from the strongest down, so each step shows the next in
// line taking over.
TEST(Locale, EnvironmentPrefersLcAllThenLcMessagesThenLang) {
  EnvGuard env{"LC_ALL", "LC_MESSAGES", "LANG"};
  env.Set("LC_ALL", "ja_JP.UTF-8");
  env.Set("LC_MESSAGES", "fr_FR.UTF-8");
  env.Set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(EnvironmentLocale(), "ja_JP.UTF-8");
  env.Set("LC_ALL", "");  // empty counts as unset
  EXPECT_EQ(EnvironmentLocale(), "fr_FR.UTF-8");
  env.Set("LC_MESSAGES", nullptr);
  EXPECT_EQ(EnvironmentLocale(), "de_DE.UTF-8");
  env.Set("LANG", nullptr);
  // With none of the three set the result is an empty string, which the table above maps to
  // English with no country.
  EXPECT_EQ(EnvironmentLocale(), "");
}

// Each profile is made after another change of LC_ALL, so the locale has to be read anew for each
// one and not kept from the first call.
TEST(Locale, ProfilesTakeLanguageAndCountryFromTheEnvironment) {
  EnvGuard env{"LC_ALL", "LC_MESSAGES", "LANG"};
  env.Set("LC_ALL", "ja_JP.UTF-8");
  auto phone = DeviceProfile::Default();
  EXPECT_EQ(phone.language, "Japanese");
  EXPECT_EQ(phone.country, "JP");
  env.Set("LC_ALL", "fr_CA.UTF-8");
  auto tablet = *DeviceProfile::ByName("android-tablet");
  EXPECT_EQ(tablet.language, "French");
  EXPECT_EQ(tablet.country, "CA");
  env.Set("LC_ALL", "C");
  auto desktop = *DeviceProfile::ByName("desktop");
  EXPECT_EQ(desktop.language, "English");
  EXPECT_EQ(desktop.country, "US");  // no country in the locale: the default stays
}

// The guard saves both variables before a test body changes them, and gtest builds a new fixture
// for each test, so no test sees the HOME of another.
class DataDirTest : public ::testing::Test {
protected:
  EnvGuard env_{"HOME", "XDG_DATA_HOME"};
  test::TempDir home_;
};

// The path comes back as given, with no "pondra" added, and both missing levels are created.
TEST_F(DataDirTest, ExplicitDirectoryWinsAndIsCreated) {
  env_.Set("HOME", home_.path().c_str());
  fs::path wanted = home_ / "given" / "deeper";
  EXPECT_EQ(ResolveDataDir(wanted), wanted);
  EXPECT_TRUE(fs::is_directory(wanted));
  // The fallback under HOME must not be created on the side when another directory was chosen.
  EXPECT_FALSE(fs::exists(home_ / ".local"));
}

TEST_F(DataDirTest, XdgDataHomeIsUsedWhenSet) {
  env_.Set("HOME", home_.path().c_str());
  env_.Set("XDG_DATA_HOME", (home_ / "xdg").c_str());
  EXPECT_EQ(ResolveDataDir(), home_ / "xdg" / "pondra");
  EXPECT_TRUE(fs::is_directory(home_ / "xdg" / "pondra"));
  EXPECT_FALSE(fs::exists(home_ / ".local"));
}

TEST_F(DataDirTest, HomeLocalShareIsUsedWhenXdgIsUnsetEmptyOrRelative) {
  env_.Set("HOME", home_.path().c_str());
  // The cast gives the three elements one type; with a bare nullptr the list's type could not be
  // deduced. From the second pass on the directory already exists, and resolving it must still
  // succeed.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    SCOPED_TRACE(xdg ? xdg : "(unset)");
    env_.Set("XDG_DATA_HOME", xdg);
    EXPECT_EQ(ResolveDataDir(), home_ / ".local" / "share" / "pondra");
    EXPECT_TRUE(fs::is_directory(home_ / ".local" / "share" / "pondra"));
    // This looks in the working directory, where a relative value would have ended up had it been
    // used.
    EXPECT_FALSE(fs::exists("relative"));
  }
}

}  // namespace
}  // namespace engine
