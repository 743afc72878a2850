// Text rendering with SDL2_ttf (blended, wrapped, aligned) into textures; the
// cache itself is in TextCacheShared.cpp.
#include "engine/render/TextCache.h"

#include "engine/base/Log.h"
#include "engine/render/SdlFont.h"

#include <SDL2/SDL_ttf.h>

namespace engine {

std::shared_ptr<Texture> TextCache::Rasterise(std::string_view utf8, const TextStyle& style, Font& font) {
  TTF_Font* f = font.face().AtSize(style.pixelSize);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_LEFT);
  std::string text(utf8);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                  Uint32(std::max(0, style.wrapWidth)));
  if (!s) {
    Log::Warning(std::string("render: cannot render text: ") + TTF_GetError());
    return nullptr;
  }
  return Texture::FromSurface(s, "text");
}

}  // namespace engine
