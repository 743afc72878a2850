// Sprite construction.
#include "engine/render/Sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit, Vec2 pivot,
                                       SpriteBorder border) {
  if (!texture) return nullptr;
  // Measured before the move below, which leaves `texture` null.
  Rect region{0, 0, float(texture->width()), float(texture->height())};
  return Create(std::move(texture), region, pixelsPerUnit, pivot, border);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect regionPixels, float pixelsPerUnit,
                                       Vec2 pivot, SpriteBorder border) {
  // The texture coordinate getters dereference the texture unchecked, so a null one yields no
  // sprite.
  if (!texture || regionPixels.width <= 0 || regionPixels.height <= 0) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->region_ = regionPixels;
  // worldSize() divides by this, so zero, negative or NaN becomes 100: a region 50 pixels wide is
  // then 0.5 units wide.
  s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  s->pivot_ = pivot;
  s->border_ = border;
  return s;
}

}  // namespace engine
