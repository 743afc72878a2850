// The tracking dialog's own picture language switch: the game's body, with
// its language from the isJA field that the dialog sets.
#pragma once
#include "game/ui/UguiImageLanguage.h"

namespace Kavuri::Helper::ATTDialog {

class UguiImageAdjuster : public Kavuri::Pondra::UguiImageLanguage {
public:
  bool isJA = false;  // set by the dialog on its creation

  void Start() override;
};

}  // namespace Kavuri::Helper::ATTDialog
