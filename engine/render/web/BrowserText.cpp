// BrowserText: one reusable canvas of the page; the picture's bytes are
// copied from getImageData into memory the caller owns.
#include "engine/render/web/BrowserText.h"

#include "engine/base/Log.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// clang-format off
// Lays out and draws the text; returns malloc'd RGBA bytes (null for none)
// and writes the size to size[0], size[1].
EM_JS(unsigned char*, pondra_text_render, (const char* text, const char* family, int pixels, int wrap, int align, int* size), {
  var str = UTF8ToString(text);
  var canvas = Module.pondraTextCanvas = Module.pondraTextCanvas || document.createElement("canvas");
  var ctx = canvas.getContext("2d", {willReadFrequently: true});
  var font = pixels + "px \"" + UTF8ToString(family) + "\", sans-serif";
  ctx.font = font;
  var width = function(s) { return ctx.measureText(s).width; };
  var lines = [];
  str.split("\n").forEach(function(paragraph) {
    if (wrap <= 0) { lines.push(paragraph); return; }
    var chars = Array.from(paragraph), line = "", lastSpace = -1;
    // Greedy wrapping, one code point at a time. With room for four characters, "ab cd" overflows
    // at "d" with lastSpace 2, so "ab" is pushed and the line goes on as "c" + "d".
    for (var i = 0; i < chars.length; i++) {
      var next = line + chars[i];
      // The length test lets a single character wider than the wrap width stand on its own line,
      // instead of pushing an empty line before it.
      if (line.length && width(next) > wrap) {
        // A space that would overflow is swallowed by the break, so the next line does not start
        // with it.
        if (chars[i] === " ") { lines.push(line); line = ""; lastSpace = -1; continue; }
        if (lastSpace > 0) { lines.push(line.slice(0, lastSpace)); line = line.slice(lastSpace + 1) + chars[i]; }
        else { lines.push(line); line = chars[i]; }
        lastSpace = -1;
      } else {
        line = next;
      }
      // An index in UTF-16 units, as slice takes, not in code points: `i` would be wrong here
      // after a character outside the basic plane.
      if (chars[i] === " ") lastSpace = line.length - 1;
    }
    // Pushed even when empty, so a blank paragraph still takes up one line's height.
    lines.push(line);
  });
  var probe = ctx.measureText("Hgあ");
  var ascent = Math.ceil(probe.fontBoundingBoxAscent || pixels * 0.88);
  var descent = Math.ceil(probe.fontBoundingBoxDescent || pixels * 0.12);
  var lineHeight = ascent + descent;
  var w = 0;
  lines.forEach(function(l) { w = Math.max(w, Math.ceil(width(l))); });
  var h = lineHeight * lines.length;
  if (w <= 0 || h <= 0 || str.length === 0) { HEAP32[size >> 2] = 0; HEAP32[(size >> 2) + 1] = 0; return 0; }
  canvas.width = w;
  canvas.height = h;
  ctx.font = font;  // resizing resets the context
  ctx.clearRect(0, 0, w, h);
  ctx.fillStyle = "#fff";
  ctx.textBaseline = "alphabetic";
  lines.forEach(function(l, n) {
    // 1 and 2 are Align::Center and Align::Right, passed as ints, so the enum's order matters
    // here. In a picture 100 wide, a line of 60 starts at 20 or at 40.
    var x = align === 1 ? (w - width(l)) / 2 : align === 2 ? w - width(l) : 0;
    ctx.fillText(l, x, n * lineHeight + ascent);
  });
  var data;
  try { data = ctx.getImageData(0, 0, w, h).data; } catch (e) { data = null; }  // larger than a canvas may be
  canvas.width = canvas.height = 1;  // lets the browser drop the big backing store
  if (!data) { HEAP32[size >> 2] = 0; HEAP32[(size >> 2) + 1] = 0; return 0; }
  var out = _malloc(data.length);
  HEAPU8.set(data, out);
  HEAP32[size >> 2] = w;
  HEAP32[(size >> 2) + 1] = h;
  return out;
});

// The check alone is not enough, as it can also be true for a family the page does not have; a
// loaded face of that name must be present too.
EM_JS(int, pondra_text_font_ready, (const char* text, const char* family, int pixels), {
  var font = pixels + "px \"" + UTF8ToString(family) + "\"";
  return document.fonts && document.fonts.check(font, UTF8ToString(text)) &&
         Array.from(document.fonts).some(function(f) { return f.family.split(String.fromCharCode(34)).join("") === UTF8ToString(family) && f.status === "loaded"; }) ? 1 : 0;
});
// Loads each family not in the page yet, those named in `later` (one a
// line) after the others; pondra_text_fonts_loaded(id, failures) runs when
// all but those have settled, and again (id 0) should one of those fail.
EM_JS(void, pondra_text_load_fonts, (int id, const char* later), {
  var faces = [["Pondra", "pondra-font.woff2"], ["PondraEnglish", "pondra-font-english.woff2"],
               ["PondraBlank", "pondra-font-blank.woff2"]];
  var afterwards = UTF8ToString(later).split("\n");
  var loaded = function(family) {
    // Some browsers give the family name back with its quotes, so they are stripped (character 34)
    // before comparing.
    return Array.from(document.fonts).some(function(f) { return f.family.split(String.fromCharCode(34)).join("") === family && f.status === "loaded"; });
  };
  var load = function(list, then) {
    // Each load catches its own error, so Promise.all never rejects and `then` is reached whatever
    // fails. It is reached asynchronously even for an empty list.
    var failures = [];
    Promise.all(list.filter(function(f) { return !loaded(f[0]); }).map(function(f) {
      return new FontFace(f[0], "url(" + f[1] + ")").load()
        .then(function(face) { document.fonts.add(face); })
        .catch(function(e) { failures.push(f[0] + " (" + f[1] + "): " + e); });
    })).then(function() {
      var text = failures.join("\n");
      var size = lengthBytesUTF8(text) + 1;
      var out = _malloc(size);
      stringToUTF8(text, out, size);
      then(out);
    });
  };
  load(faces.filter(function(f) { return afterwards.indexOf(f[0]) < 0; }), function(out) {
    _pondra_text_fonts_loaded(id, out);
    // Ids handed out start at 1, so 0 finds no waiter: this second call only logs what failed.
    load(faces.filter(function(f) { return afterwards.indexOf(f[0]) >= 0; }), function(rest) { _pondra_text_fonts_loaded(0, rest); });
  });
});
// clang-format on

namespace engine {
namespace {
std::map<int, std::function<void(int)>>& FontWaiters() {
  static std::map<int, std::function<void(int)>> waiters;
  return waiters;
}
}  // namespace
}  // namespace engine

// Takes ownership of `failures`, which the page allocated with malloc. An empty string means that
// nothing failed, and the loop does not run.
extern "C" EMSCRIPTEN_KEEPALIVE void pondra_text_fonts_loaded(int id, char* failures) {
  std::string text(failures);
  std::free(failures);
  int failed = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    engine::Log::Warning("render: cannot load the page's font " + text.substr(start, end - start));
    ++failed;
    start = end + 1;
  }
  auto& waiters = engine::FontWaiters();
  auto it = waiters.find(id);
  if (it == waiters.end()) return;
  // Moved out and erased before it is called, so that the callback may itself call LoadFonts and
  // change the map.
  auto done = std::move(it->second);
  waiters.erase(it);
  if (done) done(failed);
}

namespace engine {

// Returns before `done` runs. Each call has its own id, so overlapping calls each get their own
// callback.
void BrowserText::LoadFonts(std::function<void(int failed)> done, const std::vector<std::string>& later) {
  static int nextId = 1;
  const int id = nextId++;
  FontWaiters()[id] = std::move(done);
  std::string list;
  // The newline after the last name leaves an empty entry once split, which matches no family.
  for (const auto& family : later) list += family + "\n";
  pondra_text_load_fonts(id, list.c_str());
}

BrowserText::Picture BrowserText::Render(std::string_view utf8, const BrowserTextStyle& style) {
  Picture picture;
  if (utf8.empty()) return picture;
  // The view need not end in a zero byte, which the page's string reading relies on, hence the
  // copy.
  std::string text(utf8);
  int size[2] = {0, 0};
  unsigned char* bytes = pondra_text_render(text.c_str(), style.family.c_str(), style.pixelSize, style.wrapWidth,
                                            int(style.align), size);
  if (!bytes) return picture;
  picture.width = size[0];
  picture.height = size[1];
  // Four bytes a pixel: 100 x 40 gives 16000. The page's buffer is copied, then freed here.
  picture.rgba.assign(bytes, bytes + size_t(size[0]) * size_t(size[1]) * 4);
  std::free(bytes);
  return picture;
}

bool BrowserText::FontReady(std::string_view utf8, const BrowserTextStyle& style) {
  std::string text(utf8);
  return pondra_text_font_ready(text.c_str(), style.family.c_str(), style.pixelSize) != 0;
}

}  // namespace engine
