// Text rendering with SDL2_ttf (blended, wrapped, aligned) into cached textures.
#include "engine/render/TextCache.h"

#include "engine/base/Log.h"

#include <SDL2/SDL_ttf.h>

namespace engine {

std::shared_ptr<Texture> TextCache::Render(std::string_view utf8, const TextStyle& style) {
  if (utf8.empty()) return nullptr;
  std::shared_ptr<Font> font = style.font ? style.font : Font::Default();
  if (!font) return nullptr;
  key_.clear();
  key_ += std::to_string(font->id());
  key_ += '/';
  key_ += std::to_string(style.pixelSize);
  key_ += '/';
  key_ += std::to_string(style.wrapWidth);
  key_ += '/';
  key_ += char('0' + int(style.align));
  key_ += '/';
  key_ += utf8;
  if (auto it = entries_.find(key_); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  TTF_Font* f = font->AtSize(style.pixelSize);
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
  auto texture = Texture::FromSurface(s, "text");
  if (texture) entries_[key_] = {texture, frame_};
  return texture;
}

void TextCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;  // a sweep a second is plenty
  std::erase_if(entries_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > kKeepFrames; });
}

}  // namespace engine
