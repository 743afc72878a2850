// The desktop's bridge between SDL surfaces and engine bitmaps: pictures that
// SDL2_image or SDL2_ttf made become RGBA8 bitmaps, and a bitmap is lent to
// SDL's blitting and upload calls without a copy. Desktop builds only.
#pragma once
#include "engine/render/Texture.h"

struct SDL_Surface;

namespace engine {

// Takes ownership of the surface (freed here) and copies its pixels as RGBA8;
// empty when the surface is null or cannot be converted.
Bitmap BitmapFromSurface(SDL_Surface* surface);
// A surface over the bitmap's own pixels, for the caller to free with
// SDL_FreeSurface (the pixels stay the bitmap's); null on failure.
SDL_Surface* SurfaceOver(const Bitmap& bitmap);

}  // namespace engine
