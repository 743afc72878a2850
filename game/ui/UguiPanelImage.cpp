/*
 * Fills the mesh from a 3 by 3 grid of position and texture edges given by SlicedGrid, cutting
 * each cell into equal tiles. A sprite without a border, or no sprite, is left to the base Image.
 */
#include "game/ui/UguiPanelImage.h"

#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

namespace Kavuri::Pondra {

void UguiPanelImage::OnPopulateMesh(engine::UiMesh& mesh) {
  if (!sprite || sprite->border().empty()) {
    Image::OnPopulateMesh(mesh);
    return;
  }
  const engine::Color c = drawColor();
  const engine::Texture* tex = sprite->texture().get();
  const auto [xs, ys, us, vs] = SlicedGrid(mesh.rect());
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
      if (w <= 0 || h <= 0) continue;
      // Rounded up so that no tile exceeds the limit: a cell 200 units wide gets 3 tiles of about
      // 66.7.
      const int nx = std::max(1, int(std::ceil(w / kTileUnits))), ny = std::max(1, int(std::ceil(h / kTileUnits)));
      for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx) {
          // One tile's end fraction is the same division as the next tile's start, so their shared
          // edge has identical coordinates.
          const float fx0 = float(tx) / float(nx), fx1 = float(tx + 1) / float(nx);
          const float fy0 = float(ty) / float(ny), fy1 = float(ty + 1) / float(ny);
          const float x0 = xs[i] + w * fx0, x1 = xs[i] + w * fx1;
          const float y0 = ys[j] + h * fy0, y1 = ys[j] + h * fy1;
          const float ua = us[i] + (us[i + 1] - us[i]) * fx0, ub = us[i] + (us[i + 1] - us[i]) * fx1;
          const float vBottom = vs[j] + (vs[j + 1] - vs[j]) * fy0, vTop = vs[j] + (vs[j + 1] - vs[j]) * fy1;
          mesh.AddRect(tex, {x0, y0, x1 - x0, y1 - y0}, ua, vTop, ub, vBottom, c);
        }
    }
}

}  // namespace Kavuri::Pondra
