// The browser build's platform check: the engine's services that the game
// stands on, run in a real page and reported through the page's trace
// (Module.pondraTrace), which web/test/platform.test.mjs reads. It keeps the
// data directory in the browser's storage, counts its launches in the
// preference store, waits on game time in a frame task, talks HTTP through
// the page's own server, writes a file through the durable writer, runs
// worker jobs in order, traces the pointer (touch or mouse) on a pad that
// covers the screen, and sounds a chime through the mixer and Web Audio when
// a drag ends.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backends/web/WebBackend.h"
#include "engine/base/web/BrowserStorage.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerEvents.h"
#include "engine/net/DurableWriter.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WorkerThread.h"
#include "engine/render/web/BrowserText.h"
#include "web/check/PictureCheck.h"
#include "web/check/RenderCheck.h"
#include "web/check/SoundCheck.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kDataDir = "/pondra";

// Shows a text picture on the page's preview canvas (the check's screenshot).
EM_JS(void, pondra_preview_text, (const unsigned char* rgba, int width, int height), {
  var canvas = document.getElementById("text-preview");
  canvas.width = width;
  canvas.height = height;
  var image = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height);
  var ctx = canvas.getContext("2d");
  ctx.putImageData(image, 0, 0);
});

// The world's step time of each frame, summed up for the page.
EM_JS(void, pondra_count_step, (double milliseconds), {
  var s = Module.pondraSteps = Module.pondraSteps || {frames: 0, ms: 0};
  s.frames++;
  s.ms += milliseconds;
});

std::unique_ptr<engine::World> world;
std::unique_ptr<engine::WebBackend> backend;

// The whole screen as one target, so that every gesture is traced with it.
class Pad final : public engine::PointerRaycaster {
public:
  explicit Pad(engine::GameObject* object) : object_(object) {}
  engine::PointerHit Raycast(engine::Vec2 screen) override {
    engine::PointerHit hit;
    const auto& d = object_->world().device();
    if (screen.x < 0 || screen.y < 0 || screen.x > float(d.width) || screen.y > float(d.height)) return hit;
    hit.source = engine::PointerHit::Source::UI;
    hit.object = object_;
    hit.point = {screen.x, screen.y, 0};
    return hit;
  }

private:
  engine::GameObject* object_;
};

// Receives the pad's gestures and sums each one up in the trace.
class CheckHost final : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
  void OnPointerDown(engine::PointerEventData&) override { drags_ = 0; }
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnBeginDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData&) override { ++drags_; }
  void OnEndDrag(engine::PointerEventData& e) override {
    // A chime through the mixer: the page's audio starts with this gesture.
    if (auto* source = GetComponent<engine::AudioSource>()) source->PlayOneShot(Chime());
    world().Trace("web_check", {{"event", "dragged"}, {"drags", drags_}, {"from", {e.pressPosition.x, e.pressPosition.y}},
                                {"to", {e.position.x, e.position.y}}});
  }

private:
  static engine::AudioClipPtr Chime() {
    constexpr int kRate = 44100;
    std::vector<float> samples(kRate / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * std::sin(6.2831853f * 660.0f * float(i) / kRate) * (1.0f - float(i) / float(samples.size()));
    return std::make_shared<engine::AudioClip>("chime", 1, kRate, std::move(samples));
  }
  int drags_ = 0;
};

nlohmann::json Answer(const engine::HttpRequest& r) {
  return {{"status", r.responseCode()}, {"network_error", r.isNetworkError()}, {"error", r.error()},
          {"body", r.text()}};
}

engine::Task Probe(engine::World& w) {
  double before = w.time().time;
  co_await engine::WaitSeconds{0.5};
  w.Trace("web_check", {{"event", "waited"}, {"game_seconds", w.time().time - before}});

  auto& http = engine::HttpClient::Of(w);
  auto get = http.Get("check/reply.json", 10);
  co_await get;
  w.Trace("web_check", {{"event", "get"}, {"answer", Answer(*get)}});
  auto post = http.Post("check/echo", "hello from the page", "text/plain", 10);
  co_await post;
  w.Trace("web_check", {{"event", "post"}, {"answer", Answer(*post)}});
  auto missing = http.Get("check/missing", 10);
  co_await missing;
  w.Trace("web_check", {{"event", "missing"}, {"answer", Answer(*missing)}});
  engine::HttpRequestOptions capped;
  capped.url = "check/reply.json";
  capped.timeoutSeconds = 10;
  capped.maxReplyBytes = 4;
  auto tooLong = http.Send(capped);
  co_await tooLong;
  w.Trace("web_check", {{"event", "capped"}, {"answer", Answer(*tooLong)}});
  auto refused = http.Get("http://127.0.0.1:9/nothing", 10);
  co_await refused;
  w.Trace("web_check", {{"event", "refused"}, {"answer", Answer(*refused)}});

  // Worker jobs keep their order, a job posted from a job included.
  std::vector<int> order;
  {
    engine::WorkerThread worker;
    worker.Post([&] {
      order.push_back(1);
      worker.Post([&] { order.push_back(3); });
      order.push_back(2);
    });
    worker.Post([&] { order.push_back(4); });
  }
  w.Trace("web_check", {{"event", "worker"}, {"order", order}});

  auto log = std::filesystem::path(kDataDir) / "check.log";
  engine::DurableWriter::Of(w).Append(log, "launch\n");
  std::ifstream in(log);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  w.Trace("web_check", {{"event", "file"}, {"lines", std::count(text.begin(), text.end(), '\n')}});
  // Japanese text in the bundled font, wrapped, as the title's labels are.
  engine::BrowserTextStyle style;
  style.pixelSize = 96;
  style.wrapWidth = w.device().width;
  style.align = engine::BrowserTextStyle::Align::Center;
  const std::string label = "おなじ かたちに\nのりものを はめてね！";
  auto picture = engine::BrowserText::Render(label, style);
  long inked = 0;
  for (size_t i = 3; i < picture.rgba.size(); i += 4) inked += picture.rgba[i] > 127;
  if (picture.width > 0) pondra_preview_text(picture.rgba.data(), picture.width, picture.height);
  auto oneLine = engine::BrowserText::Render("できたね！", style);
  style.wrapWidth = oneLine.width / 2;
  auto wrapped = engine::BrowserText::Render("できたね！", style);
  w.Trace("web_check", {{"event", "text"},
                        {"font_ready", engine::BrowserText::FontReady(label, style)},
                        {"width", picture.width},
                        {"height", picture.height},
                        {"inked", inked},
                        {"line_height", oneLine.height},
                        {"wrapped_height", wrapped.height},
                        {"empty", engine::BrowserText::Render("", style).width}});
  // C++ exceptions are caught here as on the desktop: a damaged file's parse
  // error, and an error thrown through a std::function and a frame of ours.
  int caught = 0;
  const int launchCount = std::max(1, w.prefs().GetInt("web_check.launches"));
  try {
    (void)nlohmann::json::parse(std::string("{\"launches\": "));
  } catch (const nlohmann::json::parse_error&) {
    ++caught;
  }
  try {
    std::function<void(int)> fail = [](int n) {
      if (n > 0) throw std::runtime_error("thrown " + std::to_string(n));
    };
    fail(launchCount);
  } catch (const std::runtime_error& e) {
    caught += std::string(e.what()) == "thrown " + std::to_string(launchCount);
  }
  w.Trace("web_check", {{"event", "exceptions"}, {"caught", caught}});
  w.Trace("web_check", {{"event", "ready"}});
}

void Start() {
  engine::WorldConfig config;
  config.device = engine::PageFit::ProfileFor(engine::WebBackend::MeasurePage());
  config.dataDir = kDataDir;
  config.headless = false;
  world = std::make_unique<engine::World>(std::move(config));
  engine::World& w = *world;
  engine::WebBackend::TraceToPage(w);
  backend = engine::WebBackend::Create(w, "#screen");

  int launches = w.prefs().GetInt("web_check.launches") + 1;
  w.prefs().SetInt("web_check.launches", launches);
  w.prefs().SetFloat("web_check.ratio", float(backend->fit().scale()));
  bool saved = w.prefs().Save();
  const auto& d = w.device();
  w.Trace("web_check", {{"event", "start"},
                        {"width", d.width},
                        {"height", d.height},
                        {"density", d.density},
                        {"language", d.language},
                        {"platform", engine::ToString(d.platform)},
                        {"launches", launches},
                        {"saved", saved}});

  engine::GameObject* pad = w.CreateObject("pad");
  static std::unique_ptr<Pad> raycaster;
  raycaster = std::make_unique<Pad>(pad);
  engine::InputSystem::Of(w).AddRaycaster(engine::kRaycastOrderUI, raycaster.get());
  w.Emplace<engine::AudioSystem>(w);
  pad->AddComponent<engine::AudioSource>();
  pad->AddComponent<CheckHost>()->StartTask(Probe(w));
  pad->GetComponent<CheckHost>()->StartTask(web_check::PictureCheck(w));
  web_check::StartSoundCheck(w);  // the game's sounds decoded by the page (SoundCheck.cpp)
  web_check::StartRenderCheck(w, backend->renderer());  // WebGL read back (RenderCheck.cpp)

  engine::WebBackend::RunOnAnimationFrames([] {
    if (!backend->PumpEvents(*world)) return false;
    double begin = emscripten_get_now();
    world->Step(backend->NextFrameSeconds());
    pondra_count_step(emscripten_get_now() - begin);
    backend->Present(*world);
    return !world->quitRequested();
  });
}

}  // namespace

int main() {
  engine::BrowserStorage::Mount(kDataDir, [] { Start(); });
  return 0;  // the browser's event loop runs on
}
