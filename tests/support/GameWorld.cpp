#include "tests/support/GameWorld.h"

#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "game/core/GameManager.h"

namespace testing_support {

engine::Settings ShippedSettings() {
  auto dir = std::filesystem::path(PONDRA_SOURCE_DIR) / "config";
  auto s = engine::Settings::Load(dir / "settings.json");
  engine::Settings settings = s ? *s : engine::Settings();
  settings.Set("paths.config_dir", dir.string());
  return settings;
}

void AddSourceAssetRoots() {
  engine::AddAssetRoot(std::filesystem::path(PONDRA_SOURCE_DIR) / "assets");
  engine::AddAssetRoot(std::filesystem::path(PONDRA_BUILD_DIR) / "assets");
}

GameWorld::GameWorld(GameWorldOptions options) : TestWorld(options.world), options_(std::move(options)) {
  AddSourceAssetRoots();
  world().settings() = ShippedSettings();
  engine::InstallEngineServices(world());
  Kavuri::Pondra::GameManager::testMode = options_.testMode;
  Kavuri::Pondra::RegisterGame(world());
  if (options_.launch) Launch(options_.preloadedScene);
}

GameWorld::~GameWorld() { Kavuri::Pondra::GameManager::testMode = false; }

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
  return predicate();
}

}  // namespace testing_support
