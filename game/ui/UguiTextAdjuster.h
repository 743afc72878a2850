// Switches a text label to its English form outside Japanese (font and
// text), and on Android puts in a text of its own for each language. Works
// once, on its first frame.
#pragma once
#include "engine/core/Object.h"

#include <memory>
#include <string>

namespace engine {
class Font;
}

namespace Kavuri::Pondra {

// Language switch for a text label.
class UguiTextAdjuster : public engine::Component {
public:
  // Scene-set; each may be empty.
  std::shared_ptr<engine::Font> englishFont;
  std::string englishText;
  std::string androidJapaneseText;
  std::string androidEnglishText;

  void Start() override;
};

}  // namespace Kavuri::Pondra
