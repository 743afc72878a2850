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

Texture::~Texture() { SDL_FreeSurface(surface_); }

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
  return reinterpret_cast<Rgba8*>(static_cast<uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch);
}

const Rgba8* Texture::Row(int y) const {
  return reinterpret_cast<const Rgba8*>(static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch);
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
  if (IMG_SavePNG(surface_, file.string().c_str()) != 0) {
    Log::Warning("render: cannot write " + file.string() + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
