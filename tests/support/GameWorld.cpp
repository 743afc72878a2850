/*
 * Sets up a whole game on top of TestWorld, using the source tree's configuration and the assets
 * of both the source and build trees. The constructor installs the engine's services, sets the
 * test mode, registers the game and then launches it unless told not to. FrameOf searches the
 * trace afterwards, and StepUntil advances the game towards a condition.
 */
#include "tests/support/GameWorld.h"

#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "game/core/GameManager.h"

namespace testing_support {

engine::Settings ShippedSettings() {
  // Falls back to default settings when loading yields none, so no error is reported here.
  auto s = engine::Settings::Load(SourceConfigDir() / "settings.json");
  return s ? *s : engine::Settings();
}

engine::Assets SourceAssets() {
  return engine::Assets({std::filesystem::path(PONDRA_SOURCE_DIR) / "assets", std::filesystem::path(PONDRA_BUILD_DIR) / "assets"});
}

std::filesystem::path SourceConfigDir() { return std::filesystem::path(PONDRA_SOURCE_DIR) / "config"; }

TestWorldOptions WithSourceTree(TestWorldOptions options) {
  // Replaces these three fields whatever the caller put in them; the others pass through.
  options.assets = SourceAssets();
  options.configDir = SourceConfigDir();
  options.settings = ShippedSettings();
  return options;
}

// The base is built first, from a copy of options.world, so moving `options` into the member
// afterwards takes nothing from it.
GameWorld::GameWorld(GameWorldOptions options)
    : TestWorld(WithSourceTree(options.world)), options_(std::move(options)) {
  engine::InstallEngineServices(world());
  Kavuri::Pondra::GameManager::testMode.In(world()) = options_.testMode;
  Kavuri::Pondra::RegisterGame(world());
  if (options_.launch) Launch(options_.preloadedScene);
}

void GameWorld::Launch(const std::string& preloadedScene) { Kavuri::Pondra::LaunchGame(world(), {preloadedScene}); }

long long GameWorld::FrameOf(std::string_view ev, const nlohmann::json& match) const {
  for (auto& line : trace()) {
    if (line.value("ev", "") != ev) continue;
    bool ok = true;
    for (auto& [k, v] : match.items())
      if (!line.contains(k) || line[k] != v) ok = false;
    if (ok) return line["f"].get<long long>();
  }
  return -1;
}

bool GameWorld::StepUntil(const std::function<bool()>& predicate, double seconds) {
  double end = world().time().unscaledTime + seconds;
  while (world().time().unscaledTime < end) {
    if (predicate()) return true;
    world().Step(1.0 / 60.0);
  }
  // Asks once more, because the last step may have met the condition just as time ran out.
  return predicate();
}

}  // namespace testing_support
