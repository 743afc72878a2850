// What a world takes from its configuration: its preference store, loaded
// once with the limits the settings give, its assets and its config folder.
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

namespace {

TEST(WorldConfig, PreferencesAreLoadedOnceSoABadFileIsReportedOnce) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "prefs.json") << "{ torn";
  // The capture must exist before the world is built, because the constructor is where the store
  // is loaded and the torn file reported.
  testing_support::LogCapture log;
  WorldConfig config;
  config.dataDir = dir.path();
  World world(config);
  int reports = 0;
  for (auto& line : log.lines()) reports += line.text.find("cannot be used") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST(WorldConfig, ThePreferenceLimitsComeFromTheSettingsWithinTheirRange) {
  struct Case {
    const char* maxKeys;
    std::size_t expected;
    bool warns;
  };
  // A value out of range falls back to the default limit and is not moved to the nearest bound:
  // "-5" and "1e12" both give PrefLimits{}.maxKeys with a warning, while "64" is taken silently.
  const Case cases[] = {{"64", 64, false}, {"-5", PrefLimits{}.maxKeys, true}, {"1e12", PrefLimits{}.maxKeys, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxKeys);
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    WorldConfig config;
    config.dataDir = dir.path();
    // The override has to be in the settings before the world is made, since the test reads the
    // limits straight after construction.
    config.settings.ApplyOverride(std::string("prefs.max_keys=") + c.maxKeys);
    World world(config);
    EXPECT_EQ(world.prefs().limits().maxKeys, c.expected);
    EXPECT_EQ(log.Contains("prefs.max_keys"), c.warns);
  }
}

}  // namespace
