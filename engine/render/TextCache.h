// Text pictures: UTF-8 strings rendered by SDL2_ttf (in the browser build by
// the page's Canvas 2D, engine/render/web/BrowserText.h) into textures,
// cached by text, font, pixel size, wrap width and alignment. Texts are
// rendered white and tinted when drawn, so a colour change or a fade costs no
// new picture. Entries unused for a while are dropped, and the oldest go
// first once the pictures take more than a budget of bytes (a label whose
// size is animated makes a picture a frame).
#pragma once
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  std::shared_ptr<Font> font;  // null: Font::Default()
  int pixelSize = 32;
  int wrapWidth = 0;           // pixels; 0 breaks lines only at '\n'
  TextAlign align = TextAlign::Left;
  int maxHeight = 0;           // pixels; the lines below it are left out (0: TextLimits only)
};

// What one label may cost, whatever its text: a text can come from outside
// (a remote announcement), and its picture grows by a row of pixels the
// width of the label for every line.
struct TextLimits {
  // Lines ('\n' breaks) of one label: more than a phone screen shows at the
  // smallest type size the game uses.
  static constexpr size_t kMaxLines = 64;
  // Characters (code points): a screen full of small type.
  static constexpr size_t kMaxCharacters = 4096;
  // A side of a label's picture in pixels: the largest texture every GPU
  // and WebGL on phones can hold.
  static constexpr int kMaxSide = 4096;
  // Pixels of a label's picture: two 1080 x 1920 screens, 16 MB of RGBA.
  static constexpr long long kMaxPixels = 2LL * 1080 * 1920;
};

// The length in bytes of the longest beginning of `utf8` with at most
// maxLines lines and maxCharacters code points, never inside a character;
// a cut at a line break leaves the break out.
size_t BoundedTextLength(std::string_view utf8, size_t maxLines, size_t maxCharacters);

// Rendered texts for one world's renderers.
class TextCache {
public:
  // The text in white on transparent; null for an empty text or when no font
  // can be opened. A text past TextLimits' lines or characters is cut, and a
  // picture past its sizes cropped, each with a warning.
  std::shared_ptr<Texture> Render(std::string_view utf8, const TextStyle& style);
  // Counts a frame and drops pictures not asked for in the last kKeepFrames;
  // past kBudgetBytes, those asked for longest ago go until the rest fit
  // (pictures asked for in this frame stay).
  void EndFrame();
  size_t size() const { return entries_.size(); }
  // The pixels of the pictures held, in bytes.
  size_t bytes() const { return bytes_; }

  static constexpr long kKeepFrames = 300;  // 5 seconds at 60 frames per second
  // Some dozens of labels: a page of text at a phone's density.
  static constexpr size_t kBudgetBytes = size_t(8) << 20;

private:
  // The platform's rendering of one text (TextCache.cpp, web/TextCache.cpp).
  static std::shared_ptr<Texture> Rasterise(std::string_view utf8, const TextStyle& style, Font& font);
  struct Entry {
    std::shared_ptr<Texture> texture;
    long lastUsed = 0;
    size_t bytes = 0;
  };
  void Drop(long olderThan, size_t budget);
  std::unordered_map<std::string, Entry> entries_;
  std::string key_;
  long frame_ = 0;
  size_t bytes_ = 0;
};

}  // namespace engine
