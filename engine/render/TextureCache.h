// Picture loading: PNG and SVG files, kept in a cache by file and size (on
// the desktop through SDL2_image, in the browser by the page's own image
// decoder, see engine/render/web/BrowserPictures.h). SVG pictures are
// rasterised at the size asked for, so a figure is drawn from pixels made
// for the screen it is shown on, and only when its pixels are first needed:
// the size comes from the file's header.
#pragma once
#include "engine/base/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace engine {

// Loads one picture file without caching. width/height (pixels) apply to SVG
// files: either may be 0 to keep the aspect ratio, both 0 for the picture's
// own size; PNG files load at their own size. Null on failure, with the
// reason in *error when given.
std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file, int width = 0, int height = 0,
                                     std::string* error = nullptr);

// Whether the file's name ends in .svg (any case).
bool IsSvgFile(const std::filesystem::path& file);

// The pixel size LoadTexture gives an SVG file asked for at width x height,
// read from the width and height of its <svg> element without rasterising;
// false when the file has none in plain pixels (then only loading tells).
bool SvgPixelSize(const std::filesystem::path& file, int width, int height, int* outWidth, int* outHeight);

// Like LoadTexture, but an SVG file whose size SvgPixelSize knows becomes a
// deferred texture, rasterised when its pixels are first used.
// With prefetch the rasterising starts now on a thread of its own, at
// prefetchScale of the size (what a renderer drawing it smaller asks for).
std::shared_ptr<Texture> LoadTextureDeferred(const std::filesystem::path& file, int width = 0, int height = 0,
                                             std::string* error = nullptr, bool prefetch = false,
                                             float prefetchScale = 1);

// Whether every picture file the platform decodes ahead of drawing is
// decoded (the browser's page decodes its files before they are drawn, some
// while the game already runs: a scene that draws them waits for this);
// always true where files are read when drawn.
bool PicturesDecoded();

// The pictures loaded so far, shared by everything that draws them.
class TextureCache {
public:
  TextureCache() = default;
  explicit TextureCache(Assets assets) : assets_(std::move(assets)) {}

  // path: an existing file, else relative to one of the asset roots.
  // Null (and a warning in the log) when it cannot be loaded; a failure is
  // not cached, so a file that appears later loads.
  std::shared_ptr<Texture> Load(const std::string& path, int width = 0, int height = 0);
  // The whole picture as a sprite.
  std::shared_ptr<Sprite> LoadSprite(const std::string& path, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f},
                                     int width = 0, int height = 0);
  void Clear() { textures_.clear(); }
  size_t size() const { return textures_.size(); }
  // The bytes of pixels the cached pictures hold in memory now (those made
  // and not purged).
  size_t residentBytes() const;
  // Drops the pixels of every cached picture that can be made again (made
  // when first drawn and not edited since; see Texture::Purge): renderers
  // draw from their own copies, and a picture read again is made anew.
  // Returns the bytes freed.
  size_t PurgePixels();

  // SVG pictures whose size the file tells are made when first drawn (on by
  // default: a headless run that saves no frame rasterises none), and, with
  // prefetch, rasterised at once on threads of their own so that the first
  // frame that draws them waits for the slowest alone (windows, where every
  // picture is drawn soon). Off: made at once.
  // prefetchScale: the size they will be drawn at against their own (a
  // window smaller than the device's screen), which prefetching uses.
  // A picture prefetched at another scale before (a window that opened at
  // another size than guessed), which nothing else holds yet, is asked for
  // afresh at the new one when loaded again.
  void SetDeferred(bool deferred, bool prefetch = false, float prefetchScale = 1) {
    deferred_ = deferred;
    prefetch_ = deferred && prefetch;
    prefetchScale_ = prefetchScale > 0 && prefetchScale < 1 ? prefetchScale : 1;
  }
  bool prefetching() const { return prefetch_; }
  float prefetchScale() const { return prefetchScale_; }

private:
  struct Entry {
    std::shared_ptr<Texture> texture;
    float prefetchedAt = 0;  // the prefetch scale it was asked for at; 0: not prefetched
  };
  Assets assets_;
  bool deferred_ = true;
  bool prefetch_ = false;
  float prefetchScale_ = 1;
  std::map<std::tuple<std::string, int, int>, Entry> textures_;
};

}  // namespace engine
