// Picture loading through SDL2_image (PNG, SVG rasterised at a given size).
#include "engine/render/TextureCache.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>

namespace engine {
namespace {
bool IsSvg(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg";
}
}  // namespace

std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file, int width, int height, std::string* error) {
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
  if (!surface) {
    if (error) *error = file.string() + ": " + SDL_GetError();
    return nullptr;
  }
  auto texture = Texture::FromSurface(surface, file.filename().string());
  if (!texture && error) *error = file.string() + ": cannot convert to RGBA";
  return texture;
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
  auto texture = LoadTexture(file, width, height, &error);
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
