// Texture::SavePng in the browser build: the page has no PNG writer of the
// desktop's (SDL2_image), and a file written into the page's memory would
// reach nobody; the page's own screenshots come from the browser.
#include "engine/base/Log.h"
#include "engine/render/Texture.h"

namespace engine {

bool Texture::SavePng(const std::filesystem::path& file) const {
  Log::Warning("render: " + file.string() + " not written: the browser build writes no PNG files");
  return false;
}

}  // namespace engine
