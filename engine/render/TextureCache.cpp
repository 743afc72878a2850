// Picture loading through SDL2_image (PNG, SVG rasterised at a given size);
// the cache and the SVG size rule are in TextureCacheShared.cpp.
#include "engine/render/TextureCache.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/SdlImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace engine {

namespace {
SDL_Surface* LoadSurface(const std::filesystem::path& file, int width, int height, std::string* error) {
  SDL_Surface* surface = nullptr;
  if (IsSvgFile(file) && (width > 0 || height > 0)) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (rw) {
      surface = IMG_LoadSizedSVG_RW(rw, std::max(width, 0), std::max(height, 0));
      SDL_RWclose(rw);
    }
  } else {
    surface = IMG_Load(file.string().c_str());
  }
  if (!surface && error) *error = file.string() + ": " + SDL_GetError();
  return surface;
}
}  // namespace

std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file, int width, int height, std::string* error) {
  SDL_Surface* surface = LoadSurface(file, width, height, error);
  if (!surface) return nullptr;
  auto texture = Texture::FromSurface(surface, file.filename().string());
  if (!texture && error) *error = file.string() + ": cannot convert to RGBA";
  return texture;
}

std::shared_ptr<Texture> LoadTextureDeferred(const std::filesystem::path& file, int width, int height,
                                             std::string* error, bool prefetch, float prefetchScale) {
  int w = 0, h = 0;
  if (!IsSvgFile(file) || (width <= 0 && height <= 0) || !SvgPixelSize(file, width, height, &w, &h))
    return LoadTexture(file, width, height, error);
  // The rasterised pixels until the texture takes them.
  struct Made {
    Bitmap image;
    std::string error;
  };
  auto load = [file](int width, int height) {
    auto m = std::make_shared<Made>();
    m->image = BitmapFromSurface(LoadSurface(file, width, height, &m->error));
    if (m->image.empty() && m->error.empty()) m->error = file.string() + ": cannot convert to RGBA";
    return m;
  };
  auto take = [](const std::shared_ptr<Made>& m) -> Bitmap {
    if (m->image.empty()) Log::Warning("render: cannot load picture " + m->error);
    return std::exchange(m->image, Bitmap());
  };
  Texture::PixelSource source = [load, take, width, height] { return take(load(width, height)); };
  Texture::ScaledSource scaled = [load, take](int sw, int sh) { return take(load(sw, sh)); };
  Texture::Prefetcher prefetcher;
  if (prefetch) {
    // The size it will be asked for first: all of it, or the renderer's share.
    const int pw = prefetchScale < 1 ? std::max(1, int(std::lround(w * prefetchScale))) : width;
    const int ph = prefetchScale < 1 ? std::max(1, int(std::lround(h * prefetchScale))) : height;
    auto once = std::make_shared<std::shared_future<std::shared_ptr<Made>>>(
        std::async(std::launch::async, load, pw, ph).share());
    // Again when a scene asks for the picture once more after the renderer
    // let its copy go.
    prefetcher = [once, load, pw, ph] {
      if (!once->valid()) *once = std::async(std::launch::async, load, pw, ph).share();
    };
    auto claim = [once]() -> std::shared_ptr<Made> {  // the prefetched pixels, once
      if (!once->valid()) return nullptr;
      auto m = once->get();
      *once = {};
      return m;
    };
    if (prefetchScale < 1) {
      scaled = [load, take, claim, pw, ph](int sw, int sh) {
        if (sw == pw && sh == ph)
          if (auto m = claim()) return take(m);
        return take(load(sw, sh));
      };
    } else {
      source = [load, take, claim, width, height] {
        if (auto m = claim()) return take(m);
        return take(load(width, height));
      };
    }
  }
  auto texture = Texture::CreateDeferred(w, h, std::move(source), file.filename().string(), std::move(scaled));
  if (texture) texture->SetPrefetcher(std::move(prefetcher));
  return texture;
}

}  // namespace engine
