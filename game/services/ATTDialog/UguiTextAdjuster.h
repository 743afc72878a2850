// The tracking dialog's own text language switch: English font and text
// outside Japanese, by the isJA field that the dialog sets.
#pragma once
#include "engine/core/Object.h"

#include <memory>
#include <string>

namespace engine {
class Font;
}

namespace Kavuri::Helper::ATTDialog {

class UguiTextAdjuster : public engine::Component {
public:
  std::shared_ptr<engine::Font> englishFont;  // may be empty
  std::string englishText;                    // may be empty
  bool isJA = false;                          // set by the dialog on its creation

  void Start() override;
};

}  // namespace Kavuri::Helper::ATTDialog
