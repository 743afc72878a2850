// SDL surfaces to and from engine bitmaps, and the PNG writer.
#include "engine/render/SdlImage.h"

#include "engine/base/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

namespace engine {

Bitmap BitmapFromSurface(SDL_Surface* surface) {
  if (!surface) return {};
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    // The converted surface is a separate one, so the first is freed here whether or not the
    // conversion worked.
    SDL_FreeSurface(surface);
    if (!converted) {
      Log::Warning(std::string("render: cannot convert a picture to RGBA: ") + SDL_GetError());
      return {};
    }
    surface = converted;
  }
  Bitmap bitmap(surface->w, surface->h);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // Copied row by row, since SDL may pad its rows: 3 pixels take 12 bytes, but the pitch can be
  // larger.
  for (int y = 0; y < surface->h; ++y)
    std::memcpy(bitmap.Row(y), static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch,
                size_t(surface->w) * 4);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return bitmap;
}

// The surface points into the bitmap with const cast away: the bitmap must outlive it, and
// anything drawn on the surface changes the bitmap's own pixels.
SDL_Surface* SurfaceOver(const Bitmap& bitmap) {
  if (bitmap.empty()) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(bitmap.pixels.data()), bitmap.width,
                                                      bitmap.height, 32, bitmap.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (s) SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  return s;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name) {
  return FromBitmap(BitmapFromSurface(surface), std::move(name));
}

bool Texture::SavePng(const std::filesystem::path& file) const {
  SDL_Surface* s = SurfaceOver(bitmap());
  // An empty bitmap has no surface; the -1 sends it down the same path as a failed write, with a
  // warning and false.
  const int result = s ? IMG_SavePNG(s, file.string().c_str()) : -1;
  if (s) SDL_FreeSurface(s);
  if (result != 0) {
    Log::Warning("render: cannot write " + file.string() + ": " + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
