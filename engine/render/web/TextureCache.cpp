// Picture loading in the browser build: the files the page preloaded
// (BrowserPictures) drawn by the browser at the size asked for. There are no
// threads, so nothing is prefetched: a deferred picture is drawn when its
// pixels are first read, or, while the page still decodes it, once that
// ends. A picture the page did not preload is a warning and a transparent
// picture, never a crash.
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
  // A picture the page is still decoding (it decodes the first screen's
  // pictures before the game starts, the others while it plays) is
  // transparent until its decoding ends, then made afresh.
  auto self = std::make_shared<std::weak_ptr<Texture>>();
  auto draw = [file, self](int drawWidth, int drawHeight, int madeWidth, int madeHeight) {
    const std::weak_ptr<Texture> texture = *self;
    if (BrowserPictures::WhenDecoded(file, [texture] {
          if (auto t = texture.lock()) t->Remake();
        }))
      return Bitmap(madeWidth, madeHeight);
    std::string why;
    Bitmap image = BrowserPictures::Rasterise(file, drawWidth, drawHeight, &why);
    if (image.pixels.empty()) Log::Warning("render: cannot load picture " + why);
    return image;
  };
  Texture::PixelSource source = [draw, width, height, w, h] { return draw(width, height, w, h); };
  Texture::ScaledSource scaled = [draw](int sw, int sh) { return draw(sw, sh, sw, sh); };
  auto texture = Texture::CreateDeferred(w, h, std::move(source), file.filename().string(), std::move(scaled));
  *self = texture;
  return texture;
}

}  // namespace engine
