// UiMesh: local quads to screen draw items.
#include "engine/ui/UiMesh.h"

namespace engine {

void UiMesh::AddRect(const Texture* texture, Rect local, float u0, float v0, float u1, float v1, Color color) {
  color.a *= alpha_;
  Rgba8 c = ToRgba8(color);
  // The test uses the converted 8-bit alpha, so a colour faded down to 0 there adds no quad.
  if (c.a == 0 || local.width == 0 || local.height == 0) return;
  DrawItem& item = out_.emplace_back();
  item.texture = texture;
  item.color = c;
  Vec2 p0 = toScreen_.Apply({local.x, local.y});
  Vec2 p1 = toScreen_.Apply({local.xMax(), local.y});
  Vec2 p2 = toScreen_.Apply({local.xMax(), local.yMax()});
  Vec2 p3 = toScreen_.Apply({local.x, local.yMax()});
  // Local y grows upward but v grows downward, so the bottom corners take v1 and the top corners
  // v0.
  item.v[0] = {p0.x, p0.y, u0, v1};
  item.v[1] = {p1.x, p1.y, u1, v1};
  item.v[2] = {p2.x, p2.y, u1, v0};
  item.v[3] = {p3.x, p3.y, u0, v0};
}

}  // namespace engine
