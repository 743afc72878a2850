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
#include "engine/audio/web/WebAudioDevice.h"
#include "engine/backends/Backend.h"
#include "engine/backends/web/WebBackend.h"
#include "engine/base/Device.h"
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

#include <algorithm>
#include <array>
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

// The moment the title screen's first frame was drawn (ms since the page's
// start), and the pictures it drew transparent as they were still decoding.
EM_JS(void, pondra_mark_title_frame, (), {
  if (Module.pondraTitleFrameMs !== undefined) return;
  Module.pondraTitleFrameMs = performance.now();
  Module.pondraTitleStandIns = (Module.pondraPictures && Module.pondraPictures.standIns || []).slice();
});

// One line of the engine's log on the browser's console, at its own level.
// The lines of a frame reach the console in order in a task of their own
// once the frame is drawn: a console line costs the page's thread a while
// (more with developer tools open), and a frame should not wait for it.
EM_JS(void, pondra_console_line, (int level, const char* text, int size), {
  var c = Module.pondraConsole = Module.pondraConsole || {lines: [], channel: null};
  c.lines.push([level, UTF8ToString(text, size)]);
  if (c.lines.length > 1) return;
  var flush = function() {
    var lines = c.lines;
    c.lines = [];
    lines.forEach(function(l) {
      if (l[0] === 2) console.error(l[1]);
      else if (l[0] === 1) console.warn(l[1]);
      else console.info(l[1]);
    });
  };
  if (typeof MessageChannel === "function") {
    if (!c.channel) { c.channel = new MessageChannel(); c.channel.port1.onmessage = flush; }
    c.channel.port2.postMessage(0);
  } else {
    setTimeout(flush, 0);
  }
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
// for them, engine::PicturesDecoded).
bool LaterPicture(const std::filesystem::path& file) {
  const std::string path = file.generic_string();
  const std::string name = file.filename().string();
  const std::string assets = std::string(kAssetsDir) + "/";
  return path.starts_with(assets + "figures/") || path.starts_with(assets + "driving/") ||
         (path.starts_with(assets + "bg/") && !name.starts_with("title_") && !name.starts_with("loading_"));
}

// clang-format off
// Whether the title's first frame draws the picture, by the page's own rule
// (web/index.html's pondraEarlyPictures: the page decodes those as soon as
// its data is in, before the program runs); -1 when the page has none.
EM_JS(int, pondra_first_picture, (const char* path), {
  var pick = Module.pondraEarlyPictures;
  return typeof pick === "function" ? (pick(UTF8ToString(path)) ? 1 : 0) : -1;
});

// The pictures the page's early step began decoding (newline-separated),
// or null when it made no list.
EM_JS(char*, pondra_early_picture_list, (), {
  var list = Module.pondraEarlyPictureList;
  if (!Array.isArray(list)) return 0;
  var text = list.join("\n");
  var size = lengthBytesUTF8(text) + 1;
  var p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
// clang-format on

enum class PictureTime { First, Title, Later };

PictureTime WhenNeeded(const std::filesystem::path& file) {
  if (LaterPicture(file)) return PictureTime::Later;
  return pondra_first_picture(file.generic_string().c_str()) == 0 ? PictureTime::Title : PictureTime::First;
}

// The page's pictures by when they are needed, sorted once. Walking the
// files takes a while: the game's start asks FirstPictures instead.
std::vector<std::filesystem::path> PicturesFor(PictureTime time) {
  static const auto sorted = [] {
    std::array<std::vector<std::filesystem::path>, 3> lists;
    for (auto& file : engine::BrowserPictures::PictureFilesUnder({kAssetsDir}))
      lists[size_t(WhenNeeded(file))].push_back(std::move(file));
    return lists;
  }();
  return sorted[size_t(time)];
}

// The pictures the title's first frame draws: those the page's early step
// found by its rule (the same rule WhenNeeded asks), else the walk's.
std::vector<std::filesystem::path> FirstPictures() {
  char* list = pondra_early_picture_list();
  if (!list) return PicturesFor(PictureTime::First);
  std::vector<std::filesystem::path> files;
  for (std::string_view rest(list); !rest.empty();) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    const std::filesystem::path file(rest.substr(0, end));
    if (!file.empty() && engine::BrowserPictures::IsPictureFile(file) && !LaterPicture(file)) files.push_back(file);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::free(list);
  return files;
}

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
  pondra_mark("launched");
  engine::WebBackend::RunOnAnimationFrames([] {
    if (!backend->PumpEvents(*world)) return false;
    const double begin = emscripten_get_now();
    world->Step(backend->NextFrameSeconds());
    // The page's loading picture covers the canvas until the title is
    // first drawn (or, should it never come, a second's frames): the frames
    // before it are not drawn, as nobody would see them, and so need not
    // wait for the display either: two are stepped in each animation frame.
    static bool shown = false, titleDrawn = false;
    static int hiddenSteps = 0;
    if (!shown && !world->GetSceneByName("Title")) {
      world->Step(1.0 / 60.0);
      hiddenSteps += 2;
    }
    const bool titleIn = !(shown && titleDrawn) && world->GetSceneByName("Title") != nullptr;
    if (!shown && (titleIn || hiddenSteps > 60)) {
      shown = true;
      pondra_page_ready();
    }
    if (shown) backend->Present(*world);
    const engine::WebGlRenderer* r = backend->renderer();
    const bool drew = shown && r && r->lastDrawCalls() > 0;
    pondra_count_frame(emscripten_get_now() - begin, drew ? double(r->lastDrawnPixels()) : 0.0);
    if (!titleDrawn && titleIn) {
      titleDrawn = true;
      pondra_mark_title_frame();
      pondra_mark("title");
      engine::WebAudioDevice::MakeOutputSoon();
      // The title's other pictures (its panels, the loading layer) first;
      // a picture asked for before it is in is drawn once it is. Listed in
      // a task of their own, after this frame is on the screen.
      emscripten_async_call(
          [](void*) {
            engine::BrowserPictures::PreloadBetweenFrames(PicturesFor(PictureTime::Title));
            engine::BrowserPictures::PreloadBetweenFrames(PicturesFor(PictureTime::Later),
                                                          [](int) { pondra_mark("later-pictures"); });
          },
          nullptr, 0);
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
  // decodes them while the title shows), the fonts and the pictures of the
  // title's first frame decoded by the browser.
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
    // The English labels' font shows on no Japanese page (the labels keep
    // their Japanese text and font there): it loads after the others.
    std::vector<std::string> later;
    if (engine::LanguageFromLocale(engine::WebBackend::PageLanguageTag()) == "Japanese")
      later.push_back(engine::BrowserText::kEnglishFamily);
    engine::BrowserText::LoadFonts(
        [oneDone](int) {
          pondra_mark("fonts");
          oneDone();
        },
        later);
    engine::BrowserPictures::Preload(FirstPictures(), [oneDone](int) {
      pondra_mark("pictures");
      oneDone();
    });
  });
  return 0;  // the browser's event loop runs on
}
