// The body that both image language switches share (the game's
// UguiImageAdjuster, which asks the game manager for the language, and the
// tracking dialog's, which is told it): outside Japanese another picture,
// the image shown or hidden by language, the position shifted by an offset.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace Kavuri::Pondra {

class UguiImageLanguage : public engine::Component {
public:
  // Scene-set.
  engine::SpritePtr spriteForEnglish;  // may be empty
  bool showOnlyJa = false;             // outside Japanese, hide the image
  bool showOnlyEn = false;             // outside Japanese, show the image
  bool dontChangeSize = false;         // keep the rectangle's size with the English picture
  engine::Vec2 engOffset{};            // anchored units added outside Japanese

protected:
  // Changes nothing in Japanese; otherwise puts the English form in, once
  // (the subclasses call it on their first frame).
  void Adjust(bool japanese);
};

}  // namespace Kavuri::Pondra
