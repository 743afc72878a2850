// Picture loading in the browser build: the files the page preloaded
// (BrowserPictures) drawn by the browser at the size asked for. There are no
// threads, so nothing is prefetched: a deferred picture is drawn when its
// pixels are first read. A picture the page did not preload is a warning and
// a transparent picture, never a crash.
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/render/PictureBoxes.h"
#include "engine/render/web/BrowserPictures.h"

namespace engine {

bool PicturesDecoded() { return BrowserPictures::Ready(); }

// The browser's SVG renderer may place an edge's pixels otherwise than the
// desktop's: no table of boxes here, every box is found from the pixels.
std::string PictureRasteriser() { return {}; }

std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file, int width, int height, std::string* error) {
  std::string why;
  Bitmap image = BrowserPictures::Rasterise(file, width, height, &why);
  if (image.pixels.empty()) {
    if (error) *error = why;
    return nullptr;
  }
  return Texture::FromBitmap(std::move(image), file.filename().string());
}

std::shared_ptr<Texture> LoadTextureDeferred(const std::filesystem::path& file, int width, int height,
                                             std::string* error, bool /*prefetch: no threads here*/,
                                             float /*prefetchScale*/) {
  int w = 0, h = 0;
  if (!IsSvgFile(file) || (width <= 0 && height <= 0) || !SvgPixelSize(file, width, height, &w, &h))
    return LoadTexture(file, width, height, error);
  auto draw = [file](int drawWidth, int drawHeight) {
    std::string why;
    Bitmap image = BrowserPictures::Rasterise(file, drawWidth, drawHeight, &why);
    if (image.pixels.empty()) Log::Warning("render: cannot load picture " + why);
    return image;
  };
  Texture::PixelSource source = [draw, width, height] { return draw(width, height); };
  Texture::ScaledSource scaled = [draw](int sw, int sh) { return draw(sw, sh); };
  return Texture::CreateDeferred(w, h, std::move(source), file.filename().string(), std::move(scaled));
}

}  // namespace engine
