// Picture loading through SDL2_image (PNG, SVG rasterised at a given size).
#include "engine/render/TextureCache.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/SdlImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <utility>

namespace engine {
namespace {
bool IsSvg(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg";
}
}  // namespace

namespace {
SDL_Surface* LoadSurface(const std::filesystem::path& file, int width, int height, std::string* error) {
  SDL_Surface* surface = nullptr;
  if (IsSvg(file) && (width > 0 || height > 0)) {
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

namespace {
// The number of attribute `name` in an element's text ("512", "512px");
// false when missing or in other units.
bool PixelAttribute(const std::string& element, const char* name, float* out) {
  const std::string key = std::string(" ") + name + "=";
  size_t at = element.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  if (at >= element.size() || (element[at] != '"' && element[at] != '\'')) return false;
  const char quote = element[at++];
  size_t end = element.find(quote, at);
  if (end == std::string::npos) return false;
  std::string value = element.substr(at, end - at);
  char* rest = nullptr;
  float v = std::strtof(value.c_str(), &rest);
  std::string unit = rest ? rest : "";
  if (v <= 0 || !(unit.empty() || unit == "px")) return false;
  *out = v;
  return true;
}
}  // namespace

bool SvgPixelSize(const std::filesystem::path& file, int width, int height, int* outWidth, int* outHeight) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string head(4096, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  size_t open = head.find("<svg");
  if (open == std::string::npos) return false;
  size_t close = head.find('>', open);
  if (close == std::string::npos) return false;
  std::string element = head.substr(open, close - open);
  for (char& c : element)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  float w = 0, h = 0;
  if (!PixelAttribute(element, "width", &w) || !PixelAttribute(element, "height", &h)) return false;
  // The same float arithmetic as SDL2_image's sized SVG loader.
  float scale = 1.0f;
  if (width > 0 && height > 0) scale = std::min(float(width) / w, float(height) / h);
  else if (width > 0) scale = float(width) / w;
  else if (height > 0) scale = float(height) / h;
  *outWidth = int(std::ceil(w * scale));
  *outHeight = int(std::ceil(h * scale));
  return *outWidth > 0 && *outHeight > 0;
}

std::shared_ptr<Texture> LoadTextureDeferred(const std::filesystem::path& file, int width, int height,
                                             std::string* error, bool prefetch, float prefetchScale) {
  int w = 0, h = 0;
  if (!IsSvg(file) || (width <= 0 && height <= 0) || !SvgPixelSize(file, width, height, &w, &h))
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
  if (prefetch) {
    // The size it will be asked for first: all of it, or the renderer's share.
    const int pw = prefetchScale < 1 ? std::max(1, int(std::lround(w * prefetchScale))) : width;
    const int ph = prefetchScale < 1 ? std::max(1, int(std::lround(h * prefetchScale))) : height;
    std::shared_future<std::shared_ptr<Made>> made = std::async(std::launch::async, load, pw, ph).share();
    auto once = std::make_shared<std::shared_future<std::shared_ptr<Made>>>(made);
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
  return Texture::CreateDeferred(w, h, std::move(source), file.filename().string(), std::move(scaled));
}

std::shared_ptr<Texture> TextureCache::Load(const std::string& path, int width, int height) {
  auto key = std::make_tuple(path, width, height);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  std::filesystem::path file = path;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) file = assets_.Find(path);
  if (file.empty()) {
    Log::Warning("render: picture not found: " + path);
    return nullptr;
  }
  std::string error;
  auto texture = deferred_ ? LoadTextureDeferred(file, width, height, &error, prefetch_, prefetchScale_)
                           : LoadTexture(file, width, height, &error);
  if (!texture) {
    Log::Warning("render: cannot load picture " + error);
    return nullptr;
  }
  textures_[key] = texture;
  return texture;
}

std::shared_ptr<Sprite> TextureCache::LoadSprite(const std::string& path, float pixelsPerUnit, Vec2 pivot, int width,
                                                 int height) {
  return Sprite::Create(Load(path, width, height), pixelsPerUnit, pivot);
}

}  // namespace engine
