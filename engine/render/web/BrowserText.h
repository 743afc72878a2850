// Text drawn by the browser: a UTF-8 string laid out and rasterised by a
// Canvas 2D context in the page's bundled font (a subset of the game's
// Japanese gothic, loaded before the game starts), so that labels look the
// same on every phone. Lines break at '\n' and, given a wrap width, before
// the word (or, in Japanese, the character) that would pass it. Browser
// build only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BrowserTextStyle {
  enum class Align { Left, Center, Right };
  int pixelSize = 32;
  int wrapWidth = 0;  // pixels; 0: no wrapping
  Align align = Align::Left;
  std::string family = "Pondra";  // the page's bundled font
};

// Rasterises text with the browser's own text engine.
class BrowserText {
public:
  // White text with straight alpha, RGBA bytes, rows from the top.
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
  };
  // An empty picture (0 x 0) for empty text or when the page cannot draw.
  static Picture Render(std::string_view utf8, const BrowserTextStyle& style);
  // Whether the page's bundled font is loaded and has a glyph for `utf8`.
  static bool FontReady(std::string_view utf8, const BrowserTextStyle& style);
  // Loads the page's font families that are not loaded yet, from the files
  // beside the page: "Pondra" (pondra-font.woff2, the Japanese gothic),
  // "PondraEnglish" (pondra-font-english.woff2, the English labels' font)
  // and "PondraBlank" (pondra-font-blank.woff2, which lets Font::HasGlyph ask
  // the browser). `done` runs when they are in, with the number that could
  // not be loaded (each a warning in the log). Families named in `later`
  // are not waited for: they load once the others are in.
  static void LoadFonts(std::function<void(int failed)> done, const std::vector<std::string>& later = {});
  // The English labels' family, as LoadFonts names it.
  static constexpr const char* kEnglishFamily = "PondraEnglish";
};

}  // namespace engine
