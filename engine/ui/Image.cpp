// Image mesh: simple, aspect-preserving and 9-slice quads.
#include "engine/ui/Image.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"

#include <algorithm>

namespace engine {
namespace {
// Builds an image's quads: one flat quad without a sprite, nine for a sliced sprite with borders,
// otherwise one textured quad, fitted to the sprite's ratio on request. Sprite pixels become
// canvas units through the sprite's pixels per unit divided by the canvas's reference value, taken
// as 100 when there is no canvas.
float ReferencePixelsPerUnit(const Graphic& g) {
  Canvas* c = g.canvas();
  return c ? c->referencePixelsPerUnit : 100.0f;
}
}  // namespace

void Image::SetNativeSize() {
  if (!sprite) return;
  RectTransform* rt = rectTransform();
  // A sprite of 200 pixels per unit on a canvas of 100 gives 2, so 300 pixels become 150 units.
  float ppu = sprite->pixelsPerUnit() / ReferencePixelsPerUnit(*this);
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(sprite->pixelSize() / ppu);
}

Image::SliceGrid Image::SlicedGrid(const Rect& r) const {
  const Texture* tex = sprite->texture().get();
  const float u0 = sprite->u0(), u1 = sprite->u1(), v0 = sprite->v0(), v1 = sprite->v1();
  const SpriteBorder& b = sprite->border();
  float ppu = sprite->pixelsPerUnit() / ReferencePixelsPerUnit(*this);
  float L = b.left / ppu, R = b.right / ppu, B = b.bottom / ppu, T = b.top / ppu;
  // A rectangle smaller than its borders shrinks them alike.
  if (L + R > r.width && L + R > 0) {
    // Borders of 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the middle
    // column has no width.
    float k = r.width / (L + R);
    L *= k;
    R *= k;
  }
  if (B + T > r.height && B + T > 0) {
    float k = r.height / (B + T);
    B *= k;
    T *= k;
  }
  // Texture coordinates use the unshrunk borders, so a squeezed border still shows its whole
  // artwork.
  const float tw = float(tex->width()), th = float(tex->height());
  return SliceGrid{{r.x, r.x + L, r.xMax() - R, r.xMax()},
                   {r.y, r.y + B, r.yMax() - T, r.yMax()},
                   {u0, u0 + b.left / tw, u1 - b.right / tw, u1},
                   {v1, v1 - b.bottom / th, v0 + b.top / th, v0}};  // vs: bottom to top
}

void Image::OnPopulateMesh(UiMesh& mesh) {
  Rect r = mesh.rect();
  const Color c = drawColor();
  if (!sprite) {
    mesh.AddRect(nullptr, r, 0, 0, 1, 1, c);
    return;
  }
  const Texture* tex = sprite->texture().get();
  const float u0 = sprite->u0(), u1 = sprite->u1(), v0 = sprite->v0(), v1 = sprite->v1();
  if (type == Type::Sliced && !sprite->border().empty()) {
    const SliceGrid g = SlicedGrid(r);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        mesh.AddRect(tex, {g.xs[i], g.ys[j], g.xs[i + 1] - g.xs[i], g.ys[j + 1] - g.ys[j]}, g.us[i], g.vs[j + 1], g.us[i + 1],
                     g.vs[j], c);
    return;
  }
  if (preserveAspect) {
    Vec2 px = sprite->pixelSize();
    float spriteRatio = px.x / px.y;
    float rectRatio = r.height > 0 ? r.width / r.height : spriteRatio;
    Vec2 pivot = rectTransform()->pivot();
    // A 2:1 sprite in a 300 x 100 rectangle becomes 200 wide, and a pivot of 0.5 moves it right by
    // 50.
    if (rectRatio > spriteRatio) {
      float old = r.width;
      r.width = r.height * spriteRatio;
      r.x += (old - r.width) * pivot.x;
    } else {
      float old = r.height;
      r.height = r.width / spriteRatio;
      r.y += (old - r.height) * pivot.y;
    }
  }
  mesh.AddRect(tex, r, u0, v0, u1, v1, c);
}

}  // namespace engine
