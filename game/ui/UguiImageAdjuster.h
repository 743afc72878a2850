// Switches a UI picture to its English form outside Japanese: another
// picture, shown or hidden by language, shifted by an offset. Works once, on
// its first frame, with the game manager's language.
#pragma once
#include "game/ui/UguiImageLanguage.h"

namespace Kavuri::Pondra {

// Language switch for an image.
class UguiImageAdjuster : public UguiImageLanguage {
public:
  void Start() override;
};

}  // namespace Kavuri::Pondra
