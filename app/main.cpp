// pondra: the game. Plays in a desktop window, or headless with a fixed
// 1/60 s clock for tests and tools (scripted or automatic input, a trace of
// observable events, screenshots, a recording of the sound).
//   main: parse the command line, set up the world, run the loop.
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/Backend.h"
#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/net/DurableWriter.h"
#include "game/core/GameManager.h"
#include "game/scenes/Game.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;
using pondra_app::Options;

namespace {

fs::path ExecutableDir() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : p.parent_path();
}

fs::path EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? fs::path(v) : fs::path();
}

void Complain(const std::string& message) { std::fprintf(stderr, "pondra: %s\n", message.c_str()); }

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


// Everything a run needs, made by SetUp.
struct Session {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Backend> backend;
  std::unique_ptr<TraceFile> trace;  // held by pointer: the world's sink keeps it
  std::optional<pondra_app::ScriptPlayer> script;
};

std::optional<std::vector<pondra_app::ScriptCommand>> LoadScript(const fs::path& file) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    Complain("--script " + file.string() + " is a directory, not a script file");
    return std::nullopt;
  }
  // Checked before opening: a FIFO would block the open until someone writes.
  if (!fs::is_regular_file(file, ec)) {
    Complain("cannot read script " + file.string() + (fs::exists(file, ec) ? " (not a regular file)" : ""));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Complain("cannot read script " + file.string());
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto script = pondra_app::ParseScript(text, &error);
  if (!script) Complain(error);
  return script;
}

// The world's configuration: device, seed, data folder, the resource folders
// found from the executable (or PONDRA_ASSETS_DIR, PONDRA_CONFIG_DIR,
// paths.assets_dir), and the build settings with the --set overrides.
engine::WorldConfig Configure(const Options& o) {
  engine::WorldConfig config;
  config.device = *engine::DeviceProfile::ByName(o.device);
  if (!o.lang.empty()) config.device.language = o.lang;
  config.headless = o.headless;
  config.seed = o.seedGiven ? o.seed : (o.headless ? 1 : (unsigned long long)(::time(nullptr)) ^ ::getpid());
  config.seeded = o.seedGiven;
  config.dataDir = engine::ResolveDataDir(o.dataDir);

  auto dirs = engine::FindResourceDirs(ExecutableDir(), EnvPath("PONDRA_ASSETS_DIR"), EnvPath("PONDRA_CONFIG_DIR"));
  config.configDir = dirs.configDir;
  fs::path settingsFile = dirs.configDir / "settings.json";
  std::error_code ec;
  if (dirs.configDir.empty() || !fs::exists(settingsFile, ec)) {
    Complain("no config/settings.json found" + (dirs.configDir.empty() ? std::string() : " in " + dirs.configDir.string()) +
             "; running with built-in defaults (set PONDRA_CONFIG_DIR to its folder)");
  } else {
    std::string error;
    if (auto s = engine::Settings::Load(settingsFile, &error)) config.settings = *s;
    else Complain(error + "; running with built-in defaults");
  }
  for (auto& s : o.sets) config.settings.ApplyOverride(s);
  engine::Assets assets;
  if (auto custom = config.settings.GetString("paths.assets_dir"); !custom.empty()) assets.AddRoot(custom);
  for (auto& root : dirs.assets.roots()) assets.AddRoot(root);
  if (assets.roots().empty()) Complain("no assets folder found; set PONDRA_ASSETS_DIR to it");
  config.assets = std::move(assets);
  return config;
}

// Makes the world, its trace, its screen and its game; nullopt after saying why.
std::optional<Session> SetUp(const Options& o) {
  Session s;
  std::optional<std::vector<pondra_app::ScriptCommand>> script;
  if (!o.script.empty() && !(script = LoadScript(o.script))) return std::nullopt;

  s.world = std::make_unique<engine::World>(Configure(o));
  engine::World& world = *s.world;
  world.MakeCurrent();
  if (!o.trace.empty()) {
    s.trace = std::make_unique<TraceFile>();
    if (!s.trace->Open(o.trace)) {
      Complain("cannot write trace " + o.trace);
      return std::nullopt;
    }
    world.traceSink = [trace = s.trace.get()](const nlohmann::json& line) { trace->Write(line); };
  }
  if (!o.headless) {
    // The first scene's slowest pictures are rasterised while the window
    // opens, for the size the display suggests.
    if (engine::PrepareSdlPictures(world)) Kavuri::Pondra::AskForFirstPictures(world, {o.startScene});
    std::string error;
    s.backend = engine::CreateSdlBackend(world, &error);
    if (!s.backend) {
      Complain(error + "; use --headless to run without a window");
      return std::nullopt;
    }
  } else {
    s.backend = engine::CreateHeadlessBackend();
  }
  engine::InstallEngineServices(world);
  // Preference saves wait for the disk on the writer's thread, not here.
  engine::DurableWriter::Of(world).TakeSavesOf(world.prefs());
  if (!o.recordAudio.empty()) {
    std::string error;
    if (!world.Get<engine::AudioSystem>()->StartRecording(o.recordAudio, &error)) Complain(error);
  }
  if (script) s.script.emplace(std::move(*script));
  return s;
}

// The loop: input, step, present, the screenshot, the end conditions.
int Run(const Options& o, Session& s) {
  engine::World& world = *s.world;
  Kavuri::Pondra::GameManager::testMode.In(world) = o.testMode;
  Kavuri::Pondra::RegisterGame(world);
  Kavuri::Pondra::LaunchGame(world, {o.startScene});

  pondra_app::Autoplay autoplay;
  autoplay.closesAds = !o.headless;
  bool screenshotTaken = o.screenshot.empty();
  int exitCode = 0;
  while (!world.quitRequested()) {
    if (!s.backend->PumpEvents(world)) break;
    if (s.script) s.script->Tick(world);
    if (o.autoplay && (!s.script || s.script->done())) autoplay.Tick(world);
    if (world.quitRequested()) break;
    world.Step(s.backend->NextFrameSeconds());
    s.backend->Present(world);
    if (!screenshotTaken && world.time().time + 1e-9 >= o.screenshotAt) {
      screenshotTaken = true;
      if (!engine::SaveScreenshot(world, o.screenshot)) {
        Complain("screenshot failed: " + o.screenshot);
        exitCode = 1;
      }
    }
    if (o.seconds > 0 && world.time().time + 1e-9 >= o.seconds) break;
    // Headless without --seconds: the run is over once the script has played
    // (unless the autoplay takes over) or the picture is saved and no script
    // is still going.
    const bool scriptDone = !s.script || s.script->done();
    if (o.headless && o.seconds <= 0 && scriptDone) {
      if (s.script && !o.autoplay) break;
      if (!o.screenshot.empty() && screenshotTaken) break;
    }
  }
  if (!screenshotTaken) {
    Complain("the run ended at " + std::to_string(world.time().time) + " s, before --at; no screenshot written");
    exitCode = 1;
  }
  world.Quit();
  if (auto* audio = world.Get<engine::AudioSystem>()) audio->StopRecording();
  if (s.trace) s.trace->Flush();
  world.traceSink = nullptr;
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = pondra_app::ParseCommandLine(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.output.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }
  auto session = SetUp(*parsed.options);
  if (!session) return 2;
  return Run(*parsed.options, *session);
}
