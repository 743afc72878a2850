// A font as the desktop's text drawing holds it: SDL2_ttf's font at each
// pixel size asked for.
#pragma once
#include "engine/render/Font.h"

#include <filesystem>
#include <map>

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct Font::Face {
  explicit Face(std::filesystem::path fontFile) : file(std::move(fontFile)) {}
  ~Face();
  // The font at a pixel size (cached); null on failure.
  TTF_Font* AtSize(int pixels);

  std::filesystem::path file;
  std::map<int, TTF_Font*> sizes;
};

}  // namespace engine
