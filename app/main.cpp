// pondra: the game. Plays in a desktop window, or headless with a fixed
// 1/60 s clock for tests and tools (scripted or automatic input, a trace of
// observable events, screenshots, a recording of the sound).
#include "app/Autoplay.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/input/InputSystem.h"
#include "game/core/GameManager.h"
#include "game/scenes/Game.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

struct Options {
  bool headless = false;
  double seconds = 0;
  bool autoplay = false;
  std::string script;
  unsigned long long seed = 0;
  bool seedGiven = false;
  std::string device = "android-phone";
  std::string lang;
  std::string dataDir;
  std::vector<std::string> sets;
  bool testMode = false;
  std::string trace;
  std::string screenshot;
  double screenshotAt = -1;
  std::string recordAudio;
  std::string startScene;
};

fs::path ExecutableDir() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : p.parent_path();
}

void AddAssetRoots() {
  engine::AddAssetRoot(fs::path(PONDRA_SOURCE_DIR) / "assets");
  engine::AddAssetRoot(fs::path(PONDRA_BUILD_DIR) / "assets");
  engine::AddAssetRoot(ExecutableDir() / "assets");
  engine::AddAssetRoot(ExecutableDir() / ".." / "share" / "pondra" / "assets");
}

fs::path FindConfig() {
  for (auto& p : {fs::path(PONDRA_SOURCE_DIR) / "config", ExecutableDir() / ".." / "share" / "pondra" / "config"})
    if (fs::exists(p / "settings.json")) return p;
  return {};
}

// Writes the trace as JSON Lines.
class TraceFile {
public:
  bool Open(const fs::path& file) {
    out_.open(file, std::ios::trunc);
    return bool(out_);
  }
  void Write(const nlohmann::json& line) {
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (++pending_ >= 64) Flush();
  }
  void Flush() {
    out_.flush();
    pending_ = 0;
  }

private:
  std::ofstream out_;
  int pending_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Pondra: a vehicle puzzle and driving game for small children"};
  app.add_flag("--headless", o.headless, "No window, no audio device; deterministic 60 fps");
  app.add_option("--seconds", o.seconds, "Stop after S seconds of game time");
  app.add_flag("--autoplay", o.autoplay, "A built-in player plays through pointer input");
  app.add_option("--script", o.script, "Scripted input (wait, tap, drag, tap-object, pause, screenshot, quit)");
  app.add_option("--seed", o.seed, "Random seed for every random choice")->each([&](const std::string&) {
    o.seedGiven = true;
  });
  app.add_option("--device", o.device, "Device profile")
      ->check(CLI::IsMember(engine::DeviceProfile::Names()));
  app.add_option("--lang", o.lang, "System language (Japanese, English, ...)");
  app.add_option("--data-dir", o.dataDir, "Preference store, caches, analytics, screenshots");
  app.add_option("--set", o.sets, "Override one build setting: KEY=VALUE");
  app.add_flag("--test-mode", o.testMode, "Engine log on");
  app.add_option("--trace", o.trace, "JSON Lines of observable events");
  app.add_option("--screenshot", o.screenshot, "Render the frame at --at S to a PNG");
  app.add_option("--at", o.screenshotAt, "Game time of --screenshot");
  app.add_option("--record-audio", o.recordAudio, "Write everything heard to a WAV file");
  app.add_option("--start-scene", o.startScene, "Launch with a play scene already loaded")
      ->check(CLI::IsMember({"Title", "Matching", "Driving"}));
  CLI11_PARSE(app, argc, argv);
  if (!o.screenshot.empty() && o.screenshotAt < 0) o.screenshotAt = 0;

  AddAssetRoots();
  engine::WorldConfig config;
  config.device = *engine::DeviceProfile::ByName(o.device);
  if (!o.lang.empty()) config.device.language = o.lang;
  config.headless = o.headless;
  config.seed = o.seedGiven ? o.seed : (o.headless ? 1 : (unsigned long long)(::time(nullptr)) ^ ::getpid());
  config.seeded = o.seedGiven;
  config.dataDir = engine::ResolveDataDir(o.dataDir);
  fs::path configDir = FindConfig();
  if (!configDir.empty()) {
    std::string error;
    if (auto s = engine::Settings::Load(configDir / "settings.json", &error)) config.settings = *s;
    else std::fprintf(stderr, "pondra: %s\n", error.c_str());
    config.settings.Set("paths.config_dir", configDir.string());
  }
  for (auto& s : o.sets)
    if (!config.settings.ApplyOverride(s)) {
      std::fprintf(stderr, "pondra: --set wants KEY=VALUE, got '%s'\n", s.c_str());
      return 2;
    }

  std::optional<std::vector<pondra_app::ScriptCommand>> script;
  if (!o.script.empty()) {
    std::ifstream in(o.script);
    if (!in) {
      std::fprintf(stderr, "pondra: cannot read script %s\n", o.script.c_str());
      return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    script = pondra_app::ParseScript(text, &error);
    if (!script) {
      std::fprintf(stderr, "pondra: %s\n", error.c_str());
      return 2;
    }
  }

  engine::World world(config);
  world.MakeCurrent();
  TraceFile trace;
  if (!o.trace.empty()) {
    if (!trace.Open(o.trace)) {
      std::fprintf(stderr, "pondra: cannot write trace %s\n", o.trace.c_str());
      return 2;
    }
    world.traceSink = [&trace](const nlohmann::json& line) { trace.Write(line); };
  }

  std::unique_ptr<engine::Backend> backend;
  if (!o.headless) {
    std::string error;
    backend = engine::CreateSdlBackend(world, &error);
    if (!backend) {
      std::fprintf(stderr, "pondra: %s; use --headless to run without a window\n", error.c_str());
      return 1;
    }
  } else {
    backend = engine::CreateHeadlessBackend();
  }
  engine::InstallEngineServices(world);
  if (!o.recordAudio.empty()) {
    std::string error;
    if (!world.Get<engine::AudioSystem>()->StartRecording(o.recordAudio, &error))
      std::fprintf(stderr, "pondra: %s\n", error.c_str());
  }

  Kavuri::Pondra::GameManager::testMode = o.testMode;
  Kavuri::Pondra::RegisterGame(world);
  Kavuri::Pondra::LaunchGame(world, {o.startScene});

  pondra_app::Autoplay autoplay;
  autoplay.closesAds = !o.headless;
  std::optional<pondra_app::ScriptPlayer> player;
  if (script) player.emplace(std::move(*script));
  bool screenshotTaken = o.screenshot.empty();
  int exitCode = 0;

  while (!world.quitRequested()) {
    if (!backend->PumpEvents(world)) break;
    if (player) player->Tick(world);
    if (o.autoplay && (!player || player->done())) autoplay.Tick(world);
    if (world.quitRequested()) break;
    world.Step(backend->NextFrameSeconds());
    backend->Present(world);
    if (!screenshotTaken && world.time().time + 1e-9 >= o.screenshotAt) {
      screenshotTaken = true;
      if (!engine::SaveScreenshot(world, o.screenshot)) {
        std::fprintf(stderr, "pondra: screenshot failed: %s\n", o.screenshot.c_str());
        exitCode = 1;
      }
    }
    if (o.seconds > 0 && world.time().time + 1e-9 >= o.seconds) break;
    if (o.headless && o.seconds <= 0 && !o.autoplay && player && player->done()) break;
  }
  world.Quit();
  if (auto* audio = world.Get<engine::AudioSystem>()) audio->StopRecording();
  trace.Flush();
  world.traceSink = nullptr;
  return exitCode;
}
