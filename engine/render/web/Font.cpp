// Fonts in the browser build: the page bundles subsets of the game's font
// files as CSS font families (web/subset_font.py, loaded before the program
// starts); a font file maps to its family, and a glyph is asked of the
// browser by measuring it against a blank fallback family.
#include "engine/render/web/BrowserFont.h"

#include "engine/base/Log.h"

#include <emscripten.h>

#include <atomic>

#ifndef PONDRA_WEB_FONT_FILE
#define PONDRA_WEB_FONT_FILE "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf"
#endif
#ifndef PONDRA_WEB_ENGLISH_FONT_FILE
#define PONDRA_WEB_ENGLISH_FONT_FILE ""
#endif

// clang-format off
// Whether the family draws the code point itself: the blank family behind it
// gives every character it lacks no width.
EM_JS(int, pondra_font_has_glyph, (const char* family, int codePoint), {
  var canvas = Module.pondraGlyphCanvas = Module.pondraGlyphCanvas || document.createElement("canvas");
  var ctx = canvas.getContext("2d");
  ctx.font = "64px \"" + UTF8ToString(family) + "\", \"PondraBlank\"";
  return ctx.measureText(String.fromCodePoint(codePoint)).width > 0 ? 1 : 0;
});
// clang-format on

namespace engine {
namespace {
std::atomic<uint64_t> nextFontId{1};

struct Bundled {
  const char* file;
  const char* family;
};
// The page's families and the files they were cut from (web/CMakeLists.txt).
constexpr Bundled kBundled[] = {{PONDRA_WEB_FONT_FILE, "Pondra"}, {PONDRA_WEB_ENGLISH_FONT_FILE, "PondraEnglish"}};

const char* FamilyOf(const std::filesystem::path& file) {
  for (const auto& b : kBundled)
    if (b.file[0] && std::filesystem::path(b.file).lexically_normal() == file.lexically_normal()) return b.family;
  return nullptr;
}
}  // namespace

Font::Font(std::filesystem::path file)
    : file_(std::move(file)), face_(std::make_unique<Face>()), id_(nextFontId++) {
  if (const char* family = FamilyOf(file_)) face_->family = family;
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
  if (!FamilyOf(file)) {
    Log::Warning("render: font not bundled with the page: " + file.string());
    return nullptr;
  }
  return std::shared_ptr<Font>(new Font(file));
}

bool Font::Available(const std::filesystem::path& file) { return FamilyOf(file) != nullptr; }

const std::vector<std::string>& Font::FallbackList() {
  static const std::vector<std::string> list = {PONDRA_WEB_FONT_FILE};
  return list;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = Load(PONDRA_WEB_FONT_FILE);
  return font;
}

bool Font::HasGlyph(char32_t codePoint) {
  if (auto it = face_->glyphs.find(codePoint); it != face_->glyphs.end()) return it->second;
  const bool has = codePoint <= 0x10FFFF && pondra_font_has_glyph(face_->family.c_str(), int(codePoint)) != 0;
  face_->glyphs[codePoint] = has;
  return has;
}

}  // namespace engine
