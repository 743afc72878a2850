// Font loading through SDL2_ttf, with the fallback list of system fonts.
#include "engine/render/SdlFont.h"

#include "engine/base/Log.h"

#include <SDL2/SDL_ttf.h>

#include <atomic>

namespace engine {
namespace {
// Counts up for the whole process, so a new font never takes the id of a destroyed one, as it
// might its address.
std::atomic<uint64_t> nextFontId{1};

// TTF_Init counts its calls, so asking TTF_WasInit first keeps repeated use from raising that
// count. A failed start is tried again on the next call.
bool EnsureTtf() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    Log::Error(std::string("render: TTF_Init failed: ") + TTF_GetError());
    return false;
  }
  return true;
}
}  // namespace

Font::Font(std::filesystem::path file)
    : file_(std::move(file)), face_(std::make_unique<Face>(file_)), id_(nextFontId++) {}

Font::~Font() = default;

Font::Face::~Face() {
  // Once SDL_ttf has shut down its fonts must not be closed; the font held by Default() can live
  // that long.
  if (!TTF_WasInit()) return;
  for (auto& [size, font] : sizes)
    if (font) TTF_CloseFont(font);
}

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
  if (!EnsureTtf()) return nullptr;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    Log::Warning("render: font not found: " + file.string());
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<Font> font(new Font(file));
  if (!font->face().AtSize(16)) return nullptr;  // proves the file is a font
  return font;
}

bool Font::Available(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

const std::vector<std::string>& Font::FallbackList() {
  static const std::vector<std::string> list = {
      "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
      "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
      "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
      "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
      "/usr/share/fonts/truetype/takao-gothic/TakaoPGothic.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/opentype/noto/NotoSansCJKjp-Regular.otf",
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  return list;
}

std::shared_ptr<Font> Font::Default() {
  // Runs once: a null result is kept as well, so the search and its error are not repeated.
  static std::shared_ptr<Font> font = [] {
    std::error_code ec;
    for (auto& path : FallbackList()) {
      // Load would log a warning for every absent candidate.
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      if (auto f = Load(path)) return f;
    }
    Log::Error("render: no usable font in the fallback list; texts will not be drawn");
    return std::shared_ptr<Font>();
  }();
  return font;
}

bool Font::HasGlyph(char32_t codePoint) {
  // Load has already opened size 16, so this normally finds it in the map.
  TTF_Font* f = face_->AtSize(16);
  return f && TTF_GlyphIsProvided32(f, Uint32(codePoint));
}

TTF_Font* Font::Face::AtSize(int pixels) {
  // Zero and negative sizes share the entry for 1.
  pixels = std::max(1, pixels);
  if (auto it = sizes.find(pixels); it != sizes.end()) return it->second;
  if (!EnsureTtf()) return nullptr;
  TTF_Font* f = TTF_OpenFont(file.string().c_str(), pixels);
  if (!f) Log::Warning("render: cannot open font " + file.string() + ": " + TTF_GetError());
  // A null is stored too, so a size that fails to open warns once and is not retried.
  sizes[pixels] = f;
  return f;
}

}  // namespace engine
