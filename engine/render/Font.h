// Fonts: on the desktop a TrueType/OpenType file opened through SDL2_ttf at
// the pixel sizes asked for (SdlFont.h); the default font is the first of a
// fallback list that exists on the machine, Japanese-capable fonts first. In
// the browser a font is one of the families the page bundles (subsets of the
// same files, see web/subset_font.py), named by the file it was made from
// (web/BrowserFont.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A font file for text labels.
class Font {
public:
  // Null (and a warning in the log) when the file cannot be opened.
  static std::shared_ptr<Font> Load(const std::filesystem::path& file);
  // Whether Load can open the file (the browser: whether the page bundles it).
  static bool Available(const std::filesystem::path& file);
  // The first loadable font of FallbackList(); null only when none is.
  static std::shared_ptr<Font> Default();
  // VL PGothic, VL Gothic, other Japanese gothics, Noto CJK, Droid fallback,
  // then DejaVu Sans (the browser: the page's bundled Japanese gothic).
  static const std::vector<std::string>& FallbackList();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Whether the font has a glyph for the Unicode code point.
  bool HasGlyph(char32_t codePoint);
  const std::filesystem::path& file() const { return file_; }
  uint64_t id() const { return id_; }

  // What the platform's text drawing holds of the font (SdlFont.h,
  // web/BrowserFont.h).
  struct Face;
  Face& face() { return *face_; }

private:
  explicit Font(std::filesystem::path file);
  std::filesystem::path file_;
  std::unique_ptr<Face> face_;
  uint64_t id_;
};

}  // namespace engine
