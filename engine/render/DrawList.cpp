// Draw list helpers.
#include "engine/render/DrawList.h"

namespace engine {

Rgba8 ToRgba8(Color c) {
  // Clamping first keeps the cast in range; the added half rounds to nearest, so 0.5 gives 128 and
  // 1.0 gives 255.
  auto b = [](float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void DrawList::AddClear(Color color, Rect viewport) {
  DrawItem& item = items_.emplace_back();
  item.kind = DrawItem::Kind::Clear;
  item.color = ToRgba8(color);
  item.viewport = viewport;
}

}  // namespace engine
