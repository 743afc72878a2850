/*
 * Approximates a circular mask with geometry: the rectangle is cut into horizontal bands, and each
 * is trimmed to the circle and to the rectangle, with texture coordinates trimmed in the same
 * proportion so the picture does not squeeze.
 */
#include "game/ui/UguiShineImage.h"

#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

namespace Kavuri::Pondra {

void UguiShineImage::OnPopulateMesh(engine::UiMesh& mesh) {
  const engine::Rect r = mesh.rect();
  if (!sprite || r.width <= 0 || r.height <= 0 || slices <= 0) return;
  const engine::Texture* tex = sprite->texture().get();
  const float u0 = sprite->u0(), u1 = sprite->u1(), v0 = sprite->v0(), v1 = sprite->v1();
  const engine::Vec3 own = transform().localPosition;
  // Moves the circle from the parent's space to the element's own, so it stays put while the
  // element moves.
  const float cx = maskCenter.x - own.x, cy = maskCenter.y - own.y;
  const engine::Color c = drawColor();
  // Each band keeps the part of the picture that lies on the circle's chord
  // at the band's middle height.
  for (int j = 0; j < slices; ++j) {
    const float y0 = r.y + r.height * float(j) / float(slices);
    const float y1 = r.y + r.height * float(j + 1) / float(slices);
    const float dy = 0.5f * (y0 + y1) - cy;
    if (std::abs(dy) >= maskRadius) continue;
    // Half the chord: radius 100 and dy 60 give 80. The check above keeps the root's argument
    // positive.
    const float half = std::sqrt(maskRadius * maskRadius - dy * dy);
    const float x0 = std::max(r.x, cx - half), x1 = std::min(r.xMax(), cx + half);
    if (x1 <= x0) continue;
    const float ua = u0 + (u1 - u0) * (x0 - r.x) / r.width;
    const float ub = u0 + (u1 - u0) * (x1 - r.x) / r.width;
    // v is measured down from the top edge, where it equals v0.
    const float vTop = v0 + (v1 - v0) * (r.yMax() - y1) / r.height;
    const float vBottom = v0 + (v1 - v0) * (r.yMax() - y0) / r.height;
    mesh.AddRect(tex, {x0, y0, x1 - x0, y1 - y0}, ua, vTop, ub, vBottom, c);
  }
}

}  // namespace Kavuri::Pondra
