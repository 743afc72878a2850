// Switches a UI picture to its English form outside Japanese: another
// picture, shown or hidden by language, shifted by an offset. Works once, on
// its first frame.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace Kavuri::Pondra {

// Language switch for an image.
class UguiImageAdjuster : public engine::Component {
public:
  // Scene-set.
  engine::SpritePtr spriteForEnglish;  // may be empty
  bool showOnlyJa = false;             // outside Japanese, hide the image
  bool showOnlyEn = false;             // outside Japanese, show the image
  bool dontChangeSize = false;         // keep the rectangle's size with the English picture
  engine::Vec2 engOffset{};            // anchored units added outside Japanese

  void Start() override;
};

// True when the system language is Japanese (the game manager's answer, or
// the device's language in a world without one).
bool UguiIsJapanese(engine::World& world);

}  // namespace Kavuri::Pondra
