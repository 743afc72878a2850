// The text cache, the same on every build: keys by font, size, wrap width,
// alignment and text, and drops what was not drawn for a while. Rasterise is
// the platform's.
#include "engine/render/TextCache.h"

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
  auto texture = Rasterise(utf8, style, *font);
  if (texture) entries_[key_] = {texture, frame_};
  return texture;
}

void TextCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;  // a sweep a second is plenty
  std::erase_if(entries_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > kKeepFrames; });
}

}  // namespace engine
