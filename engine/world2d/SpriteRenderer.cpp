// SpriteRenderer registration and bounds.
#include "engine/world2d/SpriteRenderer.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world2d/World2DRegistry.h"

#include <algorithm>

namespace engine {

Rect SpriteRenderer::bounds() const {
  if (!sprite) return {};
  Vec2 size = sprite->worldSize();
  Vec2 p = sprite->pivot();
  // The pivot is a fraction of the size: a 2 by 4 sprite with pivot (0.5, 0) spans x -1..1 and y
  // 0..4 locally.
  float x0 = -p.x * size.x, y0 = -p.y * size.y;
  Mat4 m = transform().localToWorldMatrix();
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  // All four corners are needed, since rotation can make any of them the extreme: a unit square
  // turned 45 degrees about z covers about 1.41 by 1.41.
  for (Vec2 c : {Vec2{x0, y0}, Vec2{x0 + size.x, y0}, Vec2{x0 + size.x, y0 + size.y}, Vec2{x0, y0 + size.y}}) {
    Vec3 w = m.MultiplyPoint({c.x, c.y, 0});
    minX = std::min(minX, w.x);
    minY = std::min(minY, w.y);
    maxX = std::max(maxX, w.x);
    maxY = std::max(maxY, w.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

void SpriteRenderer::OnEnable() { AddEnabled(World2DRegistry::Of(world()).sprites, this); }
void SpriteRenderer::OnDisable() { RemoveEnabled(World2DRegistry::Of(world()).sprites, this); }

}  // namespace engine
