/*
 * Finds a picture file and has the world's texture cache, created on first use, make a sprite at a
 * width derived from the screen.
 */
#include "game/platform/Pictures.h"

#include "engine/base/Assets.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

#include <cmath>

namespace Kavuri::Pondra {

engine::SpritePtr LoadPicture(engine::World& world, const std::string& asset, float unitsWide) {
  auto* cache = world.Get<engine::TextureCache>();
  if (!cache) cache = &world.Emplace<engine::TextureCache>(world.assets());
  auto path = world.assets().Find(asset);
  if (path.empty()) {
    engine::Log::Warning("picture not found: " + asset);
    return nullptr;
  }
  return cache->LoadSprite(path.string(), 100, {0.5f, 0.5f}, PicturePixels(world, unitsWide), 0);
}

int PicturePixels(const engine::World& world, float unitsWide) {
  // Rounded up: 140 units on a screen 1080 pixels wide come to 201.6, so 202 pixels.
  return unitsWide > 0 ? int(std::ceil(unitsWide * world.device().width / kCanvasWidth)) : 0;
}

}  // namespace Kavuri::Pondra
