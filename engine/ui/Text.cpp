// Text mesh: one quad of the rendered text, placed by the alignment.
#include "engine/ui/Text.h"

#include "engine/render/TextCache.h"
#include "engine/ui/UiMesh.h"

#include <cmath>

namespace engine {

// Renders the string to a texture at screen resolution and adds it as one quad, scaled back to
// canvas units. The texture is kept between frames and rendered again only when the text, font,
// pixel size, limits or column changes. Empty text, a missing cache or a scale of zero or less
// adds nothing.
void Text::OnPopulateMesh(UiMesh& mesh) {
  TextCache* cache = mesh.texts();
  if (text.empty() || !cache) return;
  const Rect r = mesh.rect();
  const float ppu = mesh.pixelsPerUnit();
  if (ppu <= 0) return;
  const int pixels = std::max(1, int(std::lround(fontSize * ppu)));
  const int wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(0, int(std::floor(r.width * ppu))) : 0;
  const int maxHeight =
      verticalOverflow == VerticalWrapMode::Truncate ? std::max(1, int(std::floor(r.height * ppu))) : 0;
  // The value counts along rows from the top left: 7 gives column 1 and row 2, bottom centre.
  const int column = int(alignment) % 3;
  const int row = int(alignment) / 3;
  const Font* f = font ? font.get() : nullptr;
  // The row is not compared, since it only moves the quad.
  if (!texture_ || text != renderedText_ || pixels != renderedPixels_ || wrap != renderedWrap_ ||
      maxHeight != renderedMaxHeight_ || column != renderedAlign_ || f != renderedFont_) {
    TextStyle style{font, pixels, wrap, column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right,
                    maxHeight};
    texture_ = cache->Render(text, style);
    renderedText_ = text;
    renderedPixels_ = pixels;
    renderedWrap_ = wrap;
    renderedMaxHeight_ = maxHeight;
    renderedAlign_ = column;
    renderedFont_ = f;
  }
  if (!texture_) return;
  const float w = texture_->width() / ppu, h = texture_->height() / ppu;
  float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) * 0.5f : r.xMax() - w;
  float y = row == 0 ? r.yMax() - h : row == 1 ? r.y + (r.height - h) * 0.5f : r.y;
  mesh.AddRect(texture_.get(), {x, y, w, h}, 0, 0, 1, 1, drawColor());
}

}  // namespace engine
