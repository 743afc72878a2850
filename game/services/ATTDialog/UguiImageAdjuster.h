// The tracking dialog's own picture language switch: like the game's, but
// its language comes from the isJA field that the dialog sets.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace Kavuri::Helper::ATTDialog {

class UguiImageAdjuster : public engine::Component {
public:
  engine::SpritePtr spriteForEnglish;  // may be empty
  bool showOnlyJa = false;             // outside Japanese, hide the image
  bool showOnlyEn = false;             // outside Japanese, show the image
  bool dontChangeSize = false;         // keep the rectangle's size with the English picture
  engine::Vec2 engOffset{};            // anchored units added outside Japanese
  bool isJA = false;                   // set by the dialog on its creation

  void Start() override;
};

}  // namespace Kavuri::Helper::ATTDialog
