// pondra in a browser page: the game on the page's canvas, played by touch
// or the mouse. The page's data (pictures and configuration) is mounted at
// /assets and /config, the player's data folder lives in the browser's
// storage; the program waits for its fonts and pictures to be ready, then
// runs the game on the browser's animation frames, while the page decodes
// the sounds from their Opus files. The page's address may
// choose the seed of the game's random draws (?seed=N, as --seed does).
// The page's script reads the trace (Module.pondraTrace), the frame times
// (Module.pondraFrames), when the title was first drawn
// (Module.pondraTitleFrameMs) and, through pondra_probe(), where the things to
// press are now. Browser build only.
#include "app/web/PageProbe.h"
#include "engine/backends/Backend.h"
#include "engine/backends/web/WebBackend.h"
#include "engine/base/Log.h"
#include "engine/base/web/BrowserStorage.h"
#include "engine/core/World.h"
#include "engine/render/TextureCache.h"
#include "engine/render/web/BrowserPictures.h"
#include "engine/render/web/BrowserText.h"
#include "game/core/web/BrowserSoundLoading.h"
#include "engine/ui/RenderSystem.h"
#include "game/scenes/Game.h"

#include <emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>
#include <string>
#include <vector>

namespace {

constexpr const char* kDataDir = "/pondra";
constexpr const char* kAssetsDir = "/assets";
constexpr const char* kConfigDir = "/config";

// clang-format off
// A parameter of the page's address, or null when it has none.
EM_JS(char*, pondra_page_parameter, (const char* name), {
  var value = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (value === null) return 0;
  var size = lengthBytesUTF8(value) + 1;
  var p = _malloc(size);
  stringToUTF8(value, p, size);
  return p;
});

// Each frame's work (the step and the drawing), summed up by scene for the
// page, and the canvas pixels it drew (0: none, the canvas kept as it was).
EM_JS(void, pondra_count_frame, (double milliseconds, double drawnPixels), {
  var f = Module.pondraFrames = Module.pondraFrames || {frames: 0, ms: 0, maxMs: 0, list: [], drawn: []};
  f.frames++;
  f.ms += milliseconds;
  if (milliseconds > f.maxMs) f.maxMs = milliseconds;
  if (f.list.length < 100000) { f.list.push(milliseconds); f.drawn.push(drawnPixels); }
});

// The moment the title screen's first frame was drawn (ms since the page's start).
EM_JS(void, pondra_mark_title_frame, (), {
  if (Module.pondraTitleFrameMs === undefined) Module.pondraTitleFrameMs = performance.now();
});

// One line of the engine's log on the browser's console, at its own level.
EM_JS(void, pondra_console_line, (int level, const char* text, int size), {
  var line = UTF8ToString(text, size);
  if (level === 2) console.error(line);
  else if (level === 1) console.warn(line);
  else console.info(line);
});

// A performance mark "pondra:NAME" on the page's timeline, where the page's
// start is profiled.
EM_JS(void, pondra_mark, (const char* name), {
  if (typeof performance !== "undefined" && performance.mark) performance.mark("pondra:" + UTF8ToString(name));
});

EM_JS(void, pondra_page_ready, (), {
  Module.pondraReady = true;
  if (Module.onPondraReady) Module.onPondraReady();
});
// clang-format on

// The log reaches the console by level, each line named as on the desktop's
// stderr ("[warning] ..."), where Emscripten would make every line a warning.
void LogToConsole() {
  engine::Log::SetEcho(false);
  engine::Log::AddListener([](engine::LogLevel level, std::string_view text, bool shown) {
    if (!shown) return;
    const int rank = level == engine::LogLevel::Error ? 2 : level == engine::LogLevel::Warning ? 1 : 0;
    const std::string line = std::string("[") + engine::ToString(level) + "] " + std::string(text);
    pondra_console_line(rank, line.data(), int(line.size()));
  });
}

// The pictures the title and the loading layer draw: every picture but the
// vehicles', the driving scene's scenery and the other scenes' backgrounds,
// which are decoded once the title shows (the scenes that draw them wait
// for them, engine::PicturesDecoded). The page begins decoding the others
// before the program runs (web/index.html's pondraEarlyPictures, the same rule).
bool LaterPicture(const std::filesystem::path& file) {
  const std::string path = file.generic_string();
  const std::string name = file.filename().string();
  const std::string assets = std::string(kAssetsDir) + "/";
  return path.starts_with(assets + "figures/") || path.starts_with(assets + "driving/") ||
         (path.starts_with(assets + "bg/") && !name.starts_with("title_") && !name.starts_with("loading_"));
}

std::vector<std::filesystem::path> PicturesWhere(bool later) {
  std::vector<std::filesystem::path> files = engine::BrowserPictures::PictureFilesUnder({kAssetsDir});
  std::erase_if(files, [later](const auto& file) { return LaterPicture(file) != later; });
  return files;
}
std::vector<std::filesystem::path> TitlePictures() { return PicturesWhere(false); }
std::vector<std::filesystem::path> LaterPictures() { return PicturesWhere(true); }

std::unique_ptr<engine::World> world;
std::unique_ptr<engine::WebBackend> backend;

std::string PageParameter(const char* name) {
  char* value = pondra_page_parameter(name);
  std::string out = value ? value : "";
  std::free(value);
  return out;
}

engine::WorldConfig Configure() {
  engine::WorldConfig config;
  config.device = engine::PageFit::ProfileFor(engine::WebBackend::MeasurePage());
  config.headless = false;
  config.dataDir = kDataDir;
  config.configDir = kConfigDir;
  const std::string seed = PageParameter("seed");
  char* end = nullptr;
  const unsigned long long chosen = seed.empty() ? 0 : std::strtoull(seed.c_str(), &end, 10);
  config.seeded = !seed.empty() && end && *end == '\0';
  config.seed = config.seeded ? chosen : (std::random_device{}() ^ (unsigned long long)(std::time(nullptr)));
  std::string error;
  if (auto s = engine::Settings::Load(std::string(kConfigDir) + "/settings.json", &error)) config.settings = *s;
  else engine::Log::Warning(error + "; running with built-in defaults");
  config.assets.AddRoot(kAssetsDir);
  return config;
}

void Start() {
  pondra_mark("start");
  world = std::make_unique<engine::World>(Configure());
  engine::World& w = *world;
  w.MakeCurrent();
  engine::WebBackend::TraceToPage(w);
  backend = engine::WebBackend::Create(w, "#screen");
  engine::InstallEngineServices(w);
  Kavuri::Pondra::RegisterGame(w);
  Kavuri::Pondra::LaunchGame(w, {});
  pondra_page_ready();
  pondra_mark("launched");
  engine::WebBackend::RunOnAnimationFrames([] {
    if (!backend->PumpEvents(*world)) return false;
    const double begin = emscripten_get_now();
    world->Step(backend->NextFrameSeconds());
    backend->Present(*world);
    const engine::WebGlRenderer* r = backend->renderer();
    const bool drew = r && r->lastDrawCalls() > 0;
    pondra_count_frame(emscripten_get_now() - begin, drew ? double(r->lastDrawnPixels()) : 0.0);
    static bool titleDrawn = false;
    if (!titleDrawn && world->GetSceneByName("Title")) {
      titleDrawn = true;
      pondra_mark_title_frame();
      pondra_mark("title");
      engine::BrowserPictures::Preload(LaterPictures(), [](int) { pondra_mark("later-pictures"); });
    }
    return !world->quitRequested();
  });
}

}  // namespace

// Where the things to press are now (JSON, CSS pixels of the page); the
// text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pondra_probe() {
  static std::string answer;
  answer = world && backend ? pondra_app::ProbePage(*world, backend->fit()).dump() : "null";
  return answer.c_str();
}

// Where the WebAssembly memory goes (JSON, bytes): the heap's size, what the
// allocator has taken from it and holds live, and the pictures' and texts'
// pixels held by their caches.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pondra_memory() {
  static std::string answer;
  const struct mallinfo info = mallinfo();
  nlohmann::json out = {{"heap", emscripten_get_heap_size()},
                        {"arena", size_t(info.arena)},
                        {"live", size_t(info.uordblks)},
                        {"free", size_t(info.fordblks)}};
  if (world) {
    if (auto* pictures = world->Get<engine::TextureCache>())
      out["pictures"] = {{"count", pictures->size()}, {"bytes", pictures->residentBytes()}};
    const engine::TextCache& texts = engine::RenderSystem::Of(*world).texts();
    out["texts"] = {{"count", texts.size()}, {"bytes", texts.bytes()}};
  }
  answer = out.dump();
  return answer.c_str();
}

int main() {
  pondra_mark("main");
  LogToConsole();
  // The player's data first, then what the first frames need, side by side:
  // the sounds' files reserved (every clip streams from its file; the page
  // decodes them while the title shows), the fonts and the pictures decoded
  // by the browser.
  engine::BrowserStorage::Mount(kDataDir, [] {
    pondra_mark("storage");
    auto waiting = std::make_shared<int>(3);
    auto oneDone = [waiting] {
      if (--*waiting == 0) Start();
    };
    Kavuri::Pondra::LoadBrowserSounds("sounds", std::string(kAssetsDir) + "/sounds",
                                      [oneDone](const auto&) {
                                        pondra_mark("sounds-reserved");
                                        oneDone();
                                      },
                                      [](const auto&) { pondra_mark("sounds"); });
    engine::BrowserText::LoadFonts([oneDone](int) {
      pondra_mark("fonts");
      oneDone();
    });
    engine::BrowserPictures::Preload(TitlePictures(), [oneDone](int) {
      pondra_mark("pictures");
      oneDone();
    });
  });
  return 0;  // the browser's event loop runs on
}
