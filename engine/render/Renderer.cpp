// Renderer: what every renderer does alike.
#include "engine/render/Renderer.h"

#include "engine/base/Log.h"

namespace engine {

bool Renderer::SaveScreenshot(const std::filesystem::path& file) const {
  auto pixels = ReadPixels();
  if (!pixels) {
    Log::Warning("render: cannot read the frame for " + file.string());
    return false;
  }
  // The screen is opaque: write it so, whatever alpha the clears left.
  for (int y = 0; y < pixels->height(); ++y) {
    Rgba8* row = pixels->Row(y);
    for (int x = 0; x < pixels->width(); ++x) row[x].a = 255;
  }
  return pixels->SavePng(file);
}

}  // namespace engine
