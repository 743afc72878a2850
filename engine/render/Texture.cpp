// Texture: RGBA32 pixels in an SDL surface, with a process-unique id and a
// version bumped on every change.
#include "engine/render/Texture.h"

#include "engine/base/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <atomic>
#include <cstring>

namespace engine {
namespace {
std::atomic<uint64_t> nextTextureId{1};
}  // namespace

Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(surface), width_(surface->w), height_(surface->h), name_(std::move(name)), id_(nextTextureId++) {}

Texture::Texture(int width, int height, PixelSource make, std::string name)
    : surface_(nullptr), make_(std::move(make)), width_(std::max(width, 1)), height_(std::max(height, 1)),
      name_(std::move(name)), id_(nextTextureId++) {}

Texture::~Texture() {
  if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::CreateDeferred(int width, int height, PixelSource make, std::string name,
                                                 ScaledSource scaled) {
  std::shared_ptr<Texture> t(new Texture(width, height, std::move(make), std::move(name)));
  t->scaled_ = std::move(scaled);
  return t;
}

SDL_Surface* Texture::MakeScaled(int width, int height) const {
  if (surface_ || !scaled_ || width <= 0 || height <= 0) return nullptr;
  SDL_Surface* made = scaled_(width, height);
  if (made && made->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(made);
    made = converted;
  }
  if (made) SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_BLEND);
  return made;
}

SDL_Surface* Texture::surface() const {
  if (!surface_) MakePixels();
  return surface_;
}

bool Texture::Purge() const {
  if (!surface_ || !make_ || version_ != 0) return false;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  return true;
}

void Texture::MakePixels() const {
  const PixelSource& make = make_;  // kept: the pixels may be dropped and made again
  SDL_Surface* made = make ? make() : nullptr;
  if (made && made->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(made);
    made = converted;
  }
  if (made && (made->w != width_ || made->h != height_)) {
    Log::Warning("render: " + name_ + " came out " + std::to_string(made->w) + "x" + std::to_string(made->h) +
                 ", not " + std::to_string(width_) + "x" + std::to_string(height_));
    SDL_FreeSurface(made);
    made = nullptr;
  }
  if (!made) {
    if (make) Log::Warning("render: cannot make the pixels of " + name_);
    made = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (made) SDL_memset(made->pixels, 0, size_t(made->pitch) * made->h);
  }
  if (made) SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_BLEND);
  surface_ = made;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) {
      Log::Warning(std::string("render: cannot convert picture ") + name + ": " + SDL_GetError());
      return nullptr;
    }
    surface = converted;
  }
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  return std::shared_ptr<Texture>(new Texture(surface, std::move(name)));
}

std::shared_ptr<Texture> Texture::Create(int width, int height, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_memset(s->pixels, 0, size_t(s->pitch) * s->h);
  return FromSurface(s, std::move(name));
}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white = [] {
    auto t = Create(1, 1, "white");
    t->SetPixel(0, 0, {255, 255, 255, 255});
    return t;
  }();
  return white;
}

Rgba8* Texture::Row(int y) {
  SDL_Surface* s = surface();
  return reinterpret_cast<Rgba8*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
}

const Rgba8* Texture::Row(int y) const {
  SDL_Surface* s = surface();
  return reinterpret_cast<const Rgba8*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
}

Rgba8 Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return Row(y)[x];
}

void Texture::SetPixel(int x, int y, Rgba8 pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = pixel;
  ++version_;
}

std::shared_ptr<Texture> Texture::Clone(std::string name) const {
  auto copy = Create(width_, height_, name.empty() ? name_ : std::move(name));
  if (!copy) return nullptr;
  for (int y = 0; y < height_; ++y) std::memcpy(copy->Row(y), Row(y), size_t(width_) * 4);
  return copy;
}

bool Texture::SavePng(const std::filesystem::path& file) const {
  if (IMG_SavePNG(surface(), file.string().c_str()) != 0) {
    Log::Warning("render: cannot write " + file.string() + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
