#include "game/ui/UguiPanelImage.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

namespace Kavuri::Pondra {

void UguiPanelImage::OnPopulateMesh(engine::UiMesh& mesh) {
  if (!sprite || sprite->border().empty()) {
    Image::OnPopulateMesh(mesh);
    return;
  }
  const engine::Rect r = mesh.rect();
  const engine::Color c = drawColor();
  const engine::Texture* tex = sprite->texture().get();
  const float u0 = sprite->u0(), u1 = sprite->u1(), v0 = sprite->v0(), v1 = sprite->v1();
  const engine::SpriteBorder& b = sprite->border();
  engine::Canvas* root = canvas();
  const float ppu = sprite->pixelsPerUnit() / (root ? root->referencePixelsPerUnit : 100.0f);
  float L = b.left / ppu, R = b.right / ppu, B = b.bottom / ppu, T = b.top / ppu;
  // A rectangle smaller than its borders shrinks them alike.
  if (L + R > r.width && L + R > 0) {
    const float k = r.width / (L + R);
    L *= k;
    R *= k;
  }
  if (B + T > r.height && B + T > 0) {
    const float k = r.height / (B + T);
    B *= k;
    T *= k;
  }
  const float tw = float(tex->width()), th = float(tex->height());
  const float xs[4] = {r.x, r.x + L, r.xMax() - R, r.xMax()};
  const float ys[4] = {r.y, r.y + B, r.yMax() - T, r.yMax()};
  const float us[4] = {u0, u0 + b.left / tw, u1 - b.right / tw, u1};
  const float vs[4] = {v1, v1 - b.bottom / th, v0 + b.top / th, v0};  // bottom to top
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
      if (w <= 0 || h <= 0) continue;
      const int nx = std::max(1, int(std::ceil(w / kTileUnits))), ny = std::max(1, int(std::ceil(h / kTileUnits)));
      for (int ty = 0; ty < ny; ++ty)
        for (int tx = 0; tx < nx; ++tx) {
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
