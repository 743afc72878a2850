// Pictures from assets/ for the game's objects: an SVG or PNG rasterised for
// its size on this device's screen, cached per world so a picture asked for
// twice is made once.
#pragma once
#include "engine/core/World.h"
#include "engine/render/Sprite.h"

#include <string>

namespace Kavuri::Pondra {

// Canvas units across the screen's width (the reference width of every UI layer).
constexpr float kCanvasWidth = 750;

// The picture rasterised for `unitsWide` canvas units on this device's
// screen (0 keeps the file's own size); null, with a warning, when missing.
engine::SpritePtr LoadPicture(engine::World& world, const std::string& asset, float unitsWide = 0);

// The width in pixels LoadPicture asks the file for (0: its own size).
int PicturePixels(const engine::World& world, float unitsWide);

}  // namespace Kavuri::Pondra
