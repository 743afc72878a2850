// Text rendering with SDL2_ttf (blended, wrapped, aligned) into textures; the
// cache itself is in TextCacheShared.cpp.
#include "engine/render/TextCache.h"

#include "engine/base/Log.h"
#include "engine/render/SdlFont.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// The bytes of the first `count` characters of a paragraph, measured by
// SDL_ttf to fit `width` pixels on one line (none when it cannot tell).
size_t FittingBytes(TTF_Font* f, const std::string& paragraph, long long width) {
  int extent = 0, count = 0;
  const int room = int(std::min<long long>(width, 1 << 30));
  if (room <= 0 || TTF_MeasureUTF8(f, paragraph.c_str(), room, &extent, &count) != 0) return 0;
  return BoundedTextLength(paragraph, size_t(-1), size_t(std::max(0, count)));
}

// What of `text` SDL_ttf may draw within TextLimits' pixels and the label's
// own height, found by measuring (no pixels are made): it makes the whole
// picture before anything can be cut from it. Unwrapped lines wider than a
// picture may be are cut at its right edge, and whole lines (or the
// beginning of one) kept while rows of the picture are left. Wrapped lines
// are estimated from each paragraph's width, so the picture may still come
// out a little taller: Rasterise and the cache crop what is left over.
std::string WithinPixels(std::string_view text, TTF_Font* f, int wrap, int maxHeight) {
  struct Paragraph {
    std::string text;
    int width;  // unwrapped, in pixels
  };
  std::vector<Paragraph> paragraphs;
  long long width = wrap;  // unwrapped: the widest paragraph's
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    Paragraph p{std::string(text.substr(start, end - start)), 0};
    int h = 0;
    if (p.text.empty() || TTF_SizeUTF8(f, p.text.c_str(), &p.width, &h) != 0) p.width = 0;
    if (wrap <= 0 && p.width > TextLimits::kMaxSide) {
      p.text.resize(FittingBytes(f, p.text, TextLimits::kMaxSide));
      p.width = TextLimits::kMaxSide;
    }
    if (wrap <= 0) width = std::max<long long>(width, p.width);
    paragraphs.push_back(std::move(p));
    start = end + 1;
  }
  width = std::clamp<long long>(width, 1, TextLimits::kMaxSide);
  long long height = std::min<long long>(TextLimits::kMaxSide, TextLimits::kMaxPixels / width);
  if (maxHeight > 0) height = std::min<long long>(height, maxHeight);
  const long long rows = height / std::max(1, TTF_FontLineSkip(f));
  std::string out;
  long long used = 0;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const Paragraph& p = paragraphs[i];
    const long long lines = wrap > 0 ? std::max<long long>(1, (p.width + wrap - 1) / wrap) : 1;
    std::string_view part = p.text;
    // Past the rows left: what of it fills them, measured as one long line.
    if (used + lines > rows) part = part.substr(0, wrap > 0 ? FittingBytes(f, p.text, (rows - used) * wrap) : 0);
    if (part.empty() && used + lines > rows) break;
    if (i > 0) out += '\n';
    out += part;
    used += lines;
    if (part.size() < p.text.size()) break;
  }
  return out;
}

}  // namespace

std::shared_ptr<Texture> TextCache::Rasterise(std::string_view utf8, const TextStyle& style, Font& font) {
  TTF_Font* f = font.face().AtSize(style.pixelSize);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_LEFT);
  const int wrap = std::max(0, style.wrapWidth);
  const std::string text = WithinPixels(utf8, f, wrap, style.maxHeight);
  if (text != utf8 && WithinPixels(utf8, f, wrap, 0) != utf8)
    Log::Warning("render: a text of " + std::to_string(utf8.size()) + " bytes cut to " +
                 std::to_string(text.size()) + " to keep its picture within " + std::to_string(TextLimits::kMaxSide) +
                 " pixels a side and " + std::to_string(TextLimits::kMaxPixels) + " in all");
  if (text.empty()) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(wrap));
  if (!s) {
    Log::Warning(std::string("render: cannot render text: ") + TTF_GetError());
    return nullptr;
  }
  // Wrapped lines were estimated: lines past the label's height that came
  // all the same are left out whole.
  const int lineSkip = std::max(1, TTF_FontLineSkip(f));
  if (style.maxHeight >= lineSkip && s->h > style.maxHeight) {
    const int keep = style.maxHeight / lineSkip * lineSkip;
    SDL_Surface* top = SDL_CreateRGBSurfaceWithFormat(0, s->w, keep, 32, s->format->format);
    if (top) {
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(s, nullptr, top, nullptr);
      SDL_FreeSurface(s);
      s = top;
    }
  }
  return Texture::FromSurface(s, "text");
}

}  // namespace engine
