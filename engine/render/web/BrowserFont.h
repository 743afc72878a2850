// A font as the browser's text drawing holds it: the page's CSS font family
// made from the font's file, and what the page said of its glyphs.
#pragma once
#include "engine/render/Font.h"

#include <map>
#include <string>

namespace engine {

struct Font::Face {
  std::string family;
  std::map<char32_t, bool> glyphs;
};

}  // namespace engine
