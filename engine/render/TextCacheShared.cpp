// The text cache, the same on every build: keys by font, size, wrap width,
// alignment, height and text, and drops what was not drawn for a while. Texts and
// pictures are held to TextLimits here, so that no build rasterises more.
// Rasterise is the platform's.
#include "engine/render/TextCache.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

size_t BoundedTextLength(std::string_view utf8, size_t maxLines, size_t maxCharacters) {
  size_t lines = 1, characters = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    if (characters == maxCharacters) return i;
    ++characters;
    if (c == '\n' && ++lines > maxLines) return i;
  }
  return utf8.size();
}

namespace {

// The top-left part of the picture within TextLimits and the label's own
// height (the beginning of the text); the picture itself when it fits.
std::shared_ptr<Texture> Cropped(std::shared_ptr<Texture> texture, int maxHeight) {
  const int width = texture->width(), height = texture->height();
  const int w = std::min(width, TextLimits::kMaxSide);
  const int limit = int(std::min<long long>({height, TextLimits::kMaxSide, TextLimits::kMaxPixels / w}));
  const int h = maxHeight > 0 ? std::min(limit, maxHeight) : limit;
  if (w == width && h == height) return texture;
  // Past TextLimits is a warning; the label's own height is what it asked for.
  if (w < width || limit < (maxHeight > 0 ? std::min(height, maxHeight) : height))
    Log::Warning("render: a text picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels cut to " + std::to_string(w) + " x " + std::to_string(h));
  Bitmap part(w, h);
  for (int y = 0; y < h; ++y) std::memcpy(part.Row(y), texture->Row(y), size_t(w) * sizeof(Rgba8));
  return Texture::FromBitmap(std::move(part), texture->name());
}

}  // namespace

std::shared_ptr<Texture> TextCache::Render(std::string_view utf8, const TextStyle& asked) {
  if (utf8.empty()) return nullptr;
  std::shared_ptr<Font> font = asked.font ? asked.font : Font::Default();
  if (!font) return nullptr;
  TextStyle style = asked;
  style.wrapWidth = std::clamp(style.wrapWidth, 0, TextLimits::kMaxSide);
  style.maxHeight = std::clamp(style.maxHeight, 0, TextLimits::kMaxSide);
  const size_t kept = BoundedTextLength(utf8, TextLimits::kMaxLines, TextLimits::kMaxCharacters);
  const std::string_view text = utf8.substr(0, kept);
  key_.clear();
  key_ += std::to_string(font->id());
  key_ += '/';
  key_ += std::to_string(style.pixelSize);
  key_ += '/';
  key_ += std::to_string(style.wrapWidth);
  key_ += '/';
  key_ += char('0' + int(style.align));
  key_ += '/';
  key_ += std::to_string(style.maxHeight);
  key_ += '/';
  key_ += text;
  if (auto it = entries_.find(key_); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  if (kept < utf8.size())
    Log::Warning("render: a text of " + std::to_string(utf8.size()) + " bytes cut to its first " +
                 std::to_string(kept) + " (at most " + std::to_string(TextLimits::kMaxLines) + " lines and " +
                 std::to_string(TextLimits::kMaxCharacters) + " characters)");
  auto texture = Rasterise(text, style, *font);
  if (texture) texture = Cropped(std::move(texture), style.maxHeight);
  if (texture) {
    // A renderer that keeps a smaller copy drops these pixels; should they
    // be read again, they are rendered again, the same.
    TextStyle again = style;
    again.font = font;
    texture->SetRemake([text = std::string(text), again]() -> Bitmap {
      auto made = Rasterise(text, again, *again.font);
      if (made) made = Cropped(std::move(made), again.maxHeight);
      return made ? made->bitmap() : Bitmap();
    });
    const size_t bytes = size_t(texture->width()) * size_t(texture->height()) * sizeof(Rgba8);
    entries_[key_] = {texture, frame_, bytes};
    bytes_ += bytes;
  }
  return texture;
}

void TextCache::EndFrame() {
  // Over the budget: at once, or an animated label piles up a second of
  // pictures before the next sweep.
  if (bytes_ > kBudgetBytes) Drop(frame_, kBudgetBytes);
  ++frame_;
  if (frame_ % 60 == 0) Drop(frame_ - kKeepFrames, SIZE_MAX);  // a sweep a second is plenty
}

// Drops the entries last asked for before frame olderThan, the oldest
// first, until the pixels held fit in budget (all of them for SIZE_MAX).
void TextCache::Drop(long olderThan, size_t budget) {
  std::vector<std::pair<long, const std::string*>> old;
  for (const auto& [key, entry] : entries_)
    if (entry.lastUsed < olderThan) old.emplace_back(entry.lastUsed, &key);
  std::sort(old.begin(), old.end());
  std::vector<std::string> gone;
  for (const auto& [lastUsed, key] : old) {
    if (budget != SIZE_MAX && bytes_ <= budget) break;
    bytes_ -= entries_.at(*key).bytes;
    gone.push_back(*key);
  }
  for (const auto& key : gone) entries_.erase(key);
}

}  // namespace engine
