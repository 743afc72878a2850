// The draw list: what one frame draws, in order: clears of a viewport and
// textured, tinted quads in screen pixels (origin bottom-left, y up). Built
// by the world's render pass, sorted there, and handed to a Renderer.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <vector>

namespace engine {

struct DrawVertex {
  float x, y;  // screen pixels, origin bottom-left
  float u, v;  // texture coordinates, v down
};

struct DrawItem {
  enum class Kind : uint8_t { Quad, Clear };
  Kind kind = Kind::Quad;
  Rgba8 color{255, 255, 255, 255};  // tint (quad) or fill (clear)
  const Texture* texture = nullptr;  // quad: null draws the colour alone
  DrawVertex v[4]{};                 // quad corners in order around the quad
  Rect viewport;                     // clear: screen pixels, origin bottom-left
};

// One frame's drawing commands.
class DrawList {
public:
  void Reset() { items_.clear(); }
  void AddClear(Color color, Rect viewport);
  // Corners in order around the quad (e.g. lower-left, lower-right,
  // upper-right, upper-left). Quads wholly off a width x height screen or
  // fully transparent are dropped by the caller, not here.
  DrawItem& AddQuad(const Texture* texture, Rgba8 color) {
    DrawItem& item = items_.emplace_back();
    item.texture = texture;
    item.color = color;
    return item;
  }
  const std::vector<DrawItem>& items() const { return items_; }
  std::vector<DrawItem>& items() { return items_; }
  size_t size() const { return items_.size(); }

private:
  std::vector<DrawItem> items_;
};

// A colour in 0..1 to 8-bit, clamped.
Rgba8 ToRgba8(Color c);

}  // namespace engine
