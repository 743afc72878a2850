// Text labels: a UTF-8 string (Japanese included) drawn in the rectangle
// with a font size in canvas units, wrapped at the rectangle's width unless
// told to overflow, cut to the lines that fit its height when told to
// truncate, and placed by its alignment. Rendered at the screen's
// resolution and cached; the colour tints it.
#pragma once
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
// Truncate draws only the lines that fit the rectangle's height, whole.
enum class VerticalWrapMode { Truncate, Overflow };

// A caption, a dialog message, a button label.
class Text : public Graphic {
public:
  std::string text;
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;  // the game's labels are laid out for it
  std::shared_ptr<Font> font;  // null: Font::Default()

  void OnPopulateMesh(UiMesh& mesh) override;
  // The rendered picture of the last frame it was drawn (null before).
  const std::shared_ptr<Texture>& renderedTexture() const { return texture_; }

private:
  std::shared_ptr<Texture> texture_;
  std::string renderedText_;
  int renderedPixels_ = 0;
  int renderedWrap_ = 0;
  int renderedMaxHeight_ = 0;
  int renderedAlign_ = -1;
  const Font* renderedFont_ = nullptr;
};

}  // namespace engine
