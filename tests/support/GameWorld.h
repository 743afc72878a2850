// A whole game under test: a headless world with the engine's services, the
// game's templates and scenes registered, launched as the program would.
#pragma once
#include "tests/support/TestWorld.h"

#include "game/scenes/Game.h"

#include <string>

namespace testing_support {

struct GameWorldOptions {
  TestWorldOptions world;
  std::string preloadedScene;
  bool launch = true;
  bool testMode = false;
};

class GameWorld : public TestWorld {
public:
  explicit GameWorld(GameWorldOptions options = {});
  void Launch(const std::string& preloadedScene = {});

  // Frame of the first trace line of kind `ev` whose fields match, or -1.
  long long FrameOf(std::string_view ev, const nlohmann::json& match) const;
  // Steps until `predicate` holds or `seconds` passed; true when it held.
  bool StepUntil(const std::function<bool()>& predicate, double seconds = 30);

private:
  GameWorldOptions options_;
};

// The settings the program ships with (config/settings.json of the source tree).
engine::Settings ShippedSettings();
// The source tree's assets/ and the build tree's generated ones (the sounds).
engine::Assets SourceAssets();
std::filesystem::path SourceConfigDir();
// The options with the source tree's assets, configuration and settings.
TestWorldOptions WithSourceTree(TestWorldOptions options);

}  // namespace testing_support
