// A running game on its title screen, with the remote configuration read
// from a file of the test's own and helpers to visit the title again, to
// find its parts and to tap them through pointer input.
#pragma once
#include "engine/input/InputSystem.h"
#include "engine/net/DataFile.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/title/TitleController.h"
#include "tests/support/GameWorld.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace title_test {

using Kavuri::Pondra::TitleController;

struct TitleOptions {
  nlohmann::json remote = nlohmann::json::object();    // remote configuration values
  nlohmann::json settings = nlohmann::json::object();  // build settings by dotted key
  testing_support::TestWorldOptions world;
};

inline TitleOptions WithRemote(nlohmann::json remote) {
  TitleOptions options;
  options.remote = std::move(remote);
  return options;
}
inline TitleOptions WithSettings(nlohmann::json settings) {
  TitleOptions options;
  options.settings = std::move(settings);
  return options;
}

class TitleFixture {
public:
  // The shipped remote configuration changed by `options.remote`, the build
  // settings by `options.settings`; not launched yet.
  explicit TitleFixture(TitleOptions options = {})
      : game({.world = options.world, .preloadedScene = {}, .launch = false}) {
    std::ifstream shipped(std::filesystem::path(PONDRA_SOURCE_DIR) / "config" / "remote_config.json");
    nlohmann::json config = nlohmann::json::parse(shipped);
    for (auto& [key, value] : options.remote.items()) config[key] = value;
    auto file = game.dataDir() / "remote_config_test.json";
    engine::WriteFileAtomically(file, config.dump());
    world().settings().Set("remote_config.url", file.string());
    for (auto& [key, value] : options.settings.items()) world().settings().Set(key, value);
  }

  engine::World& world() { return game.world(); }

  // Launches, waits for the first title visit's first frame and, unless
  // `early`, for the remote configuration to arrive (a few frames later).
  void Launch(bool early = false) {
    const int before = visits();
    game.Launch();
    WaitForVisit(before + 1);
    if (early) return;
    game.StepUntil([&] { return game.log().Contains("FirebaseRemoteConfig: Fetch"); }, 5);
    game.StepFrames(2);
  }

  TitleController* title() { return world().FindObjectOfType<TitleController>(); }
  int visits() { return world().prefs().GetInt(TitleController::HOWMANYGAMES, 0); }

  // Unloads the title scene and loads it again: a new visit.
  void VisitAgain() {
    const int before = visits();
    auto unload = world().UnloadSceneAsync("Title");
    ASSERT_NE(unload, nullptr) << "the title is not loaded";
    game.StepUntil([&] { return unload->isDone(); }, 5);
    world().LoadSceneAsync("Title");
    WaitForVisit(before + 1);
  }

  void WaitForVisit(int count) {
    game.StepUntil([&] { return visits() >= count; }, 10);
    game.StepFrames(1);
  }

  // An active object of the scene by name, or null.
  engine::GameObject* Active(const std::string& name) { return world().Find(name); }

  // A press and release at the object's centre, then the frames of its feedback.
  void Tap(engine::GameObject* object) {
    Press(object);
    game.StepSeconds(0.5);
  }
  void Tap(const std::string& path) { Tap(FindPath(path)); }
  // The same press and release, over in two frames: the feedback and any
  // deferred action are still to come.
  void Press(engine::GameObject* object) {
    ASSERT_NE(object, nullptr);
    auto corners = engine::RectTransform::Of(*object)->GetScreenCorners();
    engine::Vec2 p = (corners[0] + corners[2]) * 0.5f;
    auto& input = engine::InputSystem::Of(world());
    input.PointerDown(p.x, p.y);
    game.StepFrames(1);
    input.PointerUp(p.x, p.y);
    game.StepFrames(1);
  }
  void Press(const std::string& path) { Press(FindPath(path)); }

  // "CanvasSettings/Settings/FitArea/Frame/CloseButton": the first segment an active root.
  engine::GameObject* FindPath(const std::string& path) {
    auto slash = path.find('/');
    engine::GameObject* root = Active(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->Find(path.substr(slash + 1));
  }

  std::vector<std::string> UrlsOpened() const {
    std::vector<std::string> urls;
    for (auto& line : game.TraceOf("url")) urls.push_back(line["url"]);
    return urls;
  }

  // Analytics lines of one name ("review_request"), as "kind:value".
  std::vector<std::string> Analytics(const std::string& name) const {
    std::vector<std::string> out;
    for (auto& line : game.TraceOf("analytics"))
      if (line.value("name", "") == name) out.push_back(line["kind"].get<std::string>() + ":" + line.value("value", ""));
    return out;
  }

  long long FrameOf(std::string_view ev, const nlohmann::json& match) const { return game.FrameOf(ev, match); }

  testing_support::GameWorld game;
};

}  // namespace title_test
