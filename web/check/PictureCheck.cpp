// The platform check's pictures and text (see PictureCheck.h). Each drawn
// sample is also handed to the page (Module.pondraPictureSamples) so the
// browser test can save it beside the desktop's drawing of the same file.
#include "web/check/PictureCheck.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/render/Font.h"
#include "engine/render/TextCache.h"
#include "engine/render/TextureCache.h"
#include "engine/render/web/BrowserPictures.h"
#include "engine/render/web/BrowserText.h"

#include <emscripten.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// clang-format off
EM_JS(void, pondra_check_picture_sample, (const char* name, const unsigned char* rgba, int width, int height), {
  var s = Module.pondraPictureSamples = Module.pondraPictureSamples || {};
  s[UTF8ToString(name)] = {width: width, height: height, rgba: Array.from(HEAPU8.subarray(rgba, rgba + width * height * 4))};
});
// Lays the picture (or, tinted in the game's ink, the label) out on the
// page's preview canvas, one after another in rows, for the screenshot.
EM_JS(void, pondra_check_preview, (const unsigned char* rgba, int width, int height, int tint), {
  var canvas = document.getElementById("picture-preview");
  if (!canvas) return;
  var ratio = window.devicePixelRatio || 1;
  var p = Module.pondraPreview = Module.pondraPreview || {x: 8, y: 8, row: 0};
  if (canvas.width !== Math.round(window.innerWidth * ratio)) {
    // Setting a canvas's width clears it, so this is done only when the window's width has
    // changed, and the background is painted again right after.
    canvas.width = Math.round(window.innerWidth * ratio);
    canvas.height = Math.round(window.innerHeight * ratio * 0.62);
    var c = canvas.getContext("2d");
    c.fillStyle = "#fff6df";
    c.fillRect(0, 0, canvas.width, canvas.height);
  }
  var ctx = canvas.getContext("2d");
  var scale = Math.min(1, (canvas.width - 16) / width);
  var w = Math.round(width * scale), h = Math.round(height * scale);
  if (p.x + w > canvas.width - 8) { p.x = 8; p.y += p.row + 8; p.row = 0; }
  var item = document.createElement("canvas");
  item.width = width;
  item.height = height;
  var ictx = item.getContext("2d");
  ictx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)), width, height), 0, 0);
  if (tint) {
    // source-in keeps the alpha already on the canvas and replaces the colour, so the fill takes
    // the shape of the letters. The pixels must therefore be put down first.
    ictx.globalCompositeOperation = "source-in";
    ictx.fillStyle = "#3a2e2a";
    ictx.fillRect(0, 0, width, height);
  }
  ctx.drawImage(item, p.x, p.y, w, h);
  p.x += w + 8;
  p.row = Math.max(p.row, h);
});
// clang-format on

void Preview(const engine::Bitmap& image, bool tint) {
  // The browser refuses an ImageData without pixels, so empty images stop here. The cast relies on
  // each pixel being four bytes in r, g, b, a order.
  if (!image.empty())
    pondra_check_preview(reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width, image.height, tint);
}

// One side of the box may be 0 when only the other is asked for. The name may carry an '@' suffix
// that tells two samples of one file apart and is cut off before loading.
struct Sample {
  const char* file;  // under /assets
  int width, height;  // the box asked for
  std::vector<std::pair<int, int>> points;  // pixels whose colour is reported
};

nlohmann::json Colour(const engine::Rgba8& p) { return {p.r, p.g, p.b, p.a}; }

// Coverage is the share of pixels with alpha above 127, from 0 to 1, while the mean alpha stays on
// the 0 to 255 scale.
nlohmann::json Describe(const engine::Bitmap& image, const std::vector<std::pair<int, int>>& points) {
  long covered = 0;
  double alpha = 0;
  for (const auto& p : image.pixels) {
    covered += p.a > 127;
    alpha += p.a;
  }
  // At least 1, so an empty image reports zeros and does not divide by zero.
  const double n = double(std::max<size_t>(1, image.pixels.size()));
  nlohmann::json colours = nlohmann::json::array();
  // Points beyond the image's right or bottom edge are skipped, so the list can be shorter than
  // the points asked for.
  for (auto [x, y] : points)
    if (x < image.width && y < image.height) colours.push_back(Colour(image.pixels[size_t(y) * image.width + x]));
  return {{"width", image.width}, {"height", image.height}, {"coverage", covered / n}, {"mean_alpha", alpha / n},
          {"colours", colours}};
}

}  // namespace

namespace web_check {

// Runs as a coroutine and reports each stage as a "web_pictures" trace event, leaving the
// judgement to whoever reads them. It keeps `w` by reference across its waits, so the world must
// outlive it.
engine::Task PictureCheck(engine::World& w) {
  std::vector<std::string> warnings;
  // The listener writes to a local of this coroutine, so it has to be removed on every way out,
  // before `warnings` is gone. Stages that clear the list first report just their own warnings.
  const int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view text, bool) {
    if (level == engine::LogLevel::Warning && text.starts_with("render:")) warnings.emplace_back(text);
  });

  // The page's fonts first (the check page loads only the Japanese one).
  bool fontsIn = false;
  // -1 means the callback has not run, which keeps it apart from a count of 0 failures.
  int fontFailures = -1;
  engine::BrowserText::LoadFonts([&](int failed) {
    fontsIn = true;
    fontFailures = failed;
  });
  // Waiting hands control back to the page, which needs it to finish loading; a busy loop here
  // would keep the callback from ever running.
  co_await engine::WaitUntil{[&] { return fontsIn; }};

  // Every picture of the game, one file the browser cannot decode and one
  // that is not there.
  std::filesystem::create_directories("/tmp/pictures");
  // The rect is never closed, so this is not well-formed XML. The temporary stream closes at the
  // end of the statement, so the file is complete before the preload reads it.
  std::ofstream("/tmp/pictures/broken.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect";
  auto files = engine::BrowserPictures::PictureFilesUnder({"/assets", "/no-such-folder"});
  // Counted before the two bad files are added, so the trace gives the game's own pictures alone.
  const size_t gameFiles = files.size();
  files.push_back("/tmp/pictures/broken.svg");
  files.push_back("/tmp/pictures/missing.svg");
  bool settled = false;
  int failed = -1;
  const double preloadStart = emscripten_get_now();
  double preloadMs = 0;
  engine::BrowserPictures::Preload(files, [&](int f) {
    settled = true;
    failed = f;
    preloadMs = emscripten_get_now() - preloadStart;
  });
  // Read before the first wait, so it shows the state straight after the call; the trace reads it
  // once more after settling.
  const bool readyAtOnce = engine::BrowserPictures::Ready();
  co_await engine::WaitUntil{[&] { return settled; }};
  bool again = false;  // a second preload of the same files has nothing to decode
  // Nothing is awaited between this call and the trace, so `again` is true there only if the
  // callback ran inside the call itself.
  engine::BrowserPictures::Preload({files.front()}, [&](int) { again = true; });
  w.Trace("web_pictures", {{"event", "preloaded"},
                           {"game_files", gameFiles},
                           {"failed", failed},
                           {"ready_at_once", readyAtOnce},
                           {"ready", engine::BrowserPictures::Ready()},
                           {"again_at_once", again},
                           {"decoded_figure", engine::BrowserPictures::Decoded("/assets/figures/1.svg")},
                           {"decoded_broken", engine::BrowserPictures::Decoded("/tmp/pictures/broken.svg")},
                           {"warnings", warnings},
                           {"preload_ms", preloadMs}});

  // The desktop's sizes and colours for the same boxes (SDL2_image).
  const std::vector<Sample> samples = {
      {"figures/1.svg", 300, 300, {{150, 180}, {60, 180}}},
      {"figures/10.svg", 0, 200, {}},
      {"ui/star.svg", 128, 0, {{64, 80}}},
      {"bg/title_sky.svg", 390, 844, {{10, 10}, {200, 600}}},
      {"ui/button_start.svg", 257, 100, {{50, 50}}},
      {"figures/1.svg@1024", 1024, 1024, {{512, 600}}},  // twice its own size: drawn as shapes, not enlarged
  };
  nlohmann::json drawn = nlohmann::json::array();
  for (const auto& s : samples) {
    const std::string name = s.file;
    // "figures/1.svg@1024" becomes /assets/figures/1.svg; without an '@' the find gives npos and
    // the name stays whole.
    const std::filesystem::path file = std::filesystem::path("/assets") / name.substr(0, name.find('@'));
    const double drawStart = emscripten_get_now();
    engine::Bitmap image = engine::BrowserPictures::Rasterise(file, s.width, s.height);
    const double drawMs = emscripten_get_now() - drawStart;
    int expectW = 0, expectH = 0;
    // The size the rule gives is reported beside the size drawn, so a difference between the two
    // shows in the trace.
    engine::SvgPixelSize(file, s.width, s.height, &expectW, &expectH);
    auto line = Describe(image, s.points);
    line["file"] = s.file;
    line["size_rule"] = {expectW, expectH};
    line["draw_ms"] = drawMs;
    drawn.push_back(line);
    if (name.find('@') == std::string::npos) Preview(image, false);  // the enlarged one would crowd the rest out
    // The page gets the sample under its full name, suffix included, so both sizes of
    // figures/1.svg are kept.
    if (!image.pixels.empty())
      pondra_check_picture_sample(s.file, reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width,
                                  image.height);
  }
  // Every vehicle figure at 512 x 512.
  const double figuresStart = emscripten_get_now();
  int figures = 0;
  // Each picture that is not empty adds 1, so 22 means that all were drawn.
  for (int i = 1; i <= 22; ++i)
    figures += !engine::BrowserPictures::Rasterise("/assets/figures/" + std::to_string(i) + ".svg", 512, 512).empty();
  const double figuresMs = emscripten_get_now() - figuresStart;
  std::string hugeError;
  // At four bytes a pixel this would take 1.6 GB, so the case shows how an impossible size is
  // turned down and what error text comes back.
  const bool hugeEmpty = engine::BrowserPictures::Rasterise("/assets/figures/1.svg", 20000, 20000, &hugeError).empty();
  w.Trace("web_pictures", {{"event", "drawn"}, {"samples", drawn}, {"figures_512", figures}, {"figures_512_ms", figuresMs},
                           {"huge_empty", hugeEmpty}, {"huge_error", hugeError}});

  // Through the cache as the game loads them: deferred until first read.
  engine::TextureCache cache(engine::Assets({"/assets"}));
  warnings.clear();
  auto figure = cache.Load("figures/1.svg", 300, 300);
  // Nothing below can run without the figure. The early way out removes the listener too, and the
  // trace then ends without a "done" event.
  if (!figure) {
    w.Trace("web_pictures", {{"event", "cache"}, {"figure", nullptr}, {"warnings", warnings}});
    engine::Log::RemoveListener(listener);
    co_return;
  }
  // Must be read before bitmap() on the next line, as that first read is what draws the pixels;
  // the trace asks again afterwards.
  const bool residentBefore = figure->resident();
  const auto& pixels = figure->bitmap();
  // Drawn without the cache at the same size, for a pixel by pixel comparison with the cached
  // figure.
  const engine::Bitmap direct = engine::BrowserPictures::Rasterise("/assets/figures/1.svg", 300, 300);
  const engine::Bitmap scaled = engine::LoadTextureDeferred("/assets/figures/1.svg", 300, 300)->MakeScaled(150, 150);
  // Not there yet, then there but never preloaded: no picture, then a
  // transparent one of the size its file tells.
  auto notPreloaded = engine::LoadTextureDeferred("/tmp/pictures/late.svg", 64, 64);
  const bool lateNull = notPreloaded == nullptr;
  std::ofstream("/tmp/pictures/late.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"/>";
  notPreloaded = engine::LoadTextureDeferred("/tmp/pictures/late.svg", 64, 64);
  // Stays 0 both for a transparent picture and for no picture at all; the reported size, 0 by 0
  // for none, tells the two apart.
  long lateInked = 0;
  if (notPreloaded)
    for (const auto& p : notPreloaded->bitmap().pixels) lateInked += p.a != 0;
  // Braced lists are evaluated from left to right, so the load of the missing figure runs before
  // `warnings` is copied, and its warning, if one is logged, is included.
  w.Trace("web_pictures", {{"event", "cache"},
                           {"size", {figure->width(), figure->height()}},
                           {"resident_before", residentBefore},
                           {"resident_after", figure->resident()},
                           {"same_as_drawn", pixels.pixels == direct.pixels},
                           {"same_again", cache.Load("figures/1.svg", 300, 300) == figure},
                           {"scaled", {scaled.width, scaled.height}},
                           {"late_null_before_file", lateNull},
                           {"late_size", {notPreloaded ? notPreloaded->width() : 0, notPreloaded ? notPreloaded->height() : 0}},
                           {"late_inked", lateInked},
                           {"missing_is_null", cache.Load("figures/none.svg", 64, 64) == nullptr},
                           {"warnings", warnings}});

  // A picture asked for while the page still decodes it (queued to be
  // begun between frames): transparent until then, made afresh once in.
  warnings.clear();
  const std::filesystem::path queuedFile = "/tmp/pictures/queued.svg";
  std::ofstream(queuedFile) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                               "<rect width=\"32\" height=\"32\" fill=\"#00f\"/></svg>";
  engine::BrowserPictures::PreloadBetweenFrames({queuedFile});
  // Asked before any wait, while the queued file has had no frame in which to be decoded. The
  // texture is likewise made and read below before the first wait.
  const bool queuedDecoding = engine::BrowserPictures::Decoding(queuedFile);
  auto queued = engine::LoadTextureDeferred(queuedFile, 32, 32);
  // -1 stays when no texture was made, so that case differs from a picture with no inked pixels.
  long queuedInkedBefore = -1, queuedInkedAfter = -1;
  uint32_t queuedVersion = 0;
  if (queued) {
    queuedInkedBefore = 0;
    for (const auto& p : queued->bitmap().pixels) queuedInkedBefore += p.a != 0;
    // Taken after the first read of the pixels, so that only a later redrawing counts as a change.
    queuedVersion = queued->version();
  }
  co_await engine::WaitUntil{[&] { return !engine::BrowserPictures::Decoding(queuedFile); }};
  // Compared before the pixels are read again, so this tells whether the version had already moved
  // by the time decoding ended.
  const bool queuedRemade = queued && queued->version() != queuedVersion;
  bool queuedSame = false;
  if (queued) {
    queuedInkedAfter = 0;
    // The blue square fills the picture, so a full drawing gives 32 * 32 = 1024 inked pixels.
    for (const auto& p : queued->bitmap().pixels) queuedInkedAfter += p.a != 0;
    queuedSame = queued->bitmap().pixels == engine::BrowserPictures::Rasterise(queuedFile, 32, 32).pixels;
  }
  w.Trace("web_pictures", {{"event", "queued"},
                           {"decoding", queuedDecoding},
                           {"inked_before", queuedInkedBefore},
                           {"remade", queuedRemade},
                           {"inked_after", queuedInkedAfter},
                           {"same_as_drawn", queuedSame},
                           {"warnings", warnings}});

  // Labels through the text cache in the bundled families.
  warnings.clear();
  engine::TextCache texts;
  auto japanese = engine::Font::Default();
  // This may be null; the trace reports that, and the glyph tests below check for it before use.
  auto english = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  struct Label {
    const char* text;
    bool english;
    int pixels, wrap;
    engine::TextAlign align;
  };
  // Labels of the title screen and its dialogs, at their sizes.
  const Label labels[] = {
      {"ぽんどら", false, 104, 0, engine::TextAlign::Center},
      {"のりもの パズル", false, 46, 0, engine::TextAlign::Center},
      {"せってい", false, 56, 0, engine::TextAlign::Center},
      {"おなじ かたちに\nのりものを はめてね！", false, 48, 0, engine::TextAlign::Center},
      {"ぽんどらを たのしんで\nいただけていますか？\nよろしければ ストアで\nひょうかを おねがいします！", false, 36, 300,
       engine::TextAlign::Center},
      {"Pondra", true, 104, 0, engine::TextAlign::Center},
      {"Vehicle Puzzle", true, 46, 0, engine::TextAlign::Center},
      {"Settings", true, 56, 0, engine::TextAlign::Left},
      {"Put each vehicle on its shadow", true, 36, 300, engine::TextAlign::Center},
      {"おんがく", false, 42, 240, engine::TextAlign::Center},
      {"Sounds", true, 42, 240, engine::TextAlign::Left},
  };
  nlohmann::json sized = nlohmann::json::array();
  double labelsMs = 0;
  for (const auto& l : labels) {
    engine::TextStyle style;
    style.font = l.english ? english : japanese;
    style.pixelSize = l.pixels;
    style.wrapWidth = l.wrap;
    style.align = l.align;
    const double renderStart = emscripten_get_now();
    auto t = texts.Render(l.text, style);
    // Only the first rendering is timed. The second one, in the line's "cached" entry, shows
    // whether the same object comes back, and would blur the figure.
    labelsMs += emscripten_get_now() - renderStart;
    long inked = 0;
    if (t) {
      // Counts pixels more than about half opaque, which leaves out the faint edges of the
      // letters.
      for (const auto& p : t->bitmap().pixels) inked += p.a > 127;
      Preview(t->bitmap(), true);
    }
    sized.push_back({{"text", l.text}, {"width", t ? t->width() : 0}, {"height", t ? t->height() : 0}, {"inked", inked},
                     {"cached", t && texts.Render(l.text, style) == t}});
  }
  engine::TextStyle plain;
  engine::TextStyle huge;  // far wider than a canvas may be
  huge.pixelSize = 8000;
  // The entries run in order, so the cache's size is read before the empty and the huge text are
  // tried, and the warnings are copied after those and the unknown font.
  w.Trace("web_pictures", {{"event", "text"},
                           {"font_failures", fontFailures},
                           {"english_font", bool(english)},
                           {"labels", sized},
                           {"labels_ms", labelsMs},
                           {"entries", texts.size()},
                           {"empty_is_null", texts.Render("", plain) == nullptr},
                           {"huge_is_null", texts.Render("ぽんどら ぽんどら ぽんどら ぽんどら", huge) == nullptr},
                           {"glyphs",
                            {{"ja_ぽ", japanese->HasGlyph(U'ぽ')},
                             {"ja_許", japanese->HasGlyph(U'許')},
                             {"ja_広", japanese->HasGlyph(U'広')},  // the engine's test ad banner
                             {"ja_A", japanese->HasGlyph(U'A')},
                             {"ja_emoji", japanese->HasGlyph(U'\U0001F697')},
                             {"en_A", english && english->HasGlyph(U'A')},
                             {"en_ぽ", english && english->HasGlyph(U'ぽ')}}},
                           {"unbundled_font", engine::Font::Load("/fonts/Other.ttf") == nullptr},
                           {"warnings", warnings}});
  engine::Log::RemoveListener(listener);
  // Sent last, so a reader of the trace can take it as the sign that all stages ran.
  w.Trace("web_pictures", {{"event", "done"}});
}

}  // namespace web_check
