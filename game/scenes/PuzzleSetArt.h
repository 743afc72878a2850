// The pictures of a puzzle set's pieces, made when the set is first shown:
// only the round's chosen set is ever activated, so the other sets' figures
// are never rasterised.
#pragma once
#include "engine/core/Object.h"

namespace Kavuri::Pondra::matching_scene {

// Sits on a puzzle set; fills its pieces' sprites and colliders on first activation.
class PuzzleSetArt : public engine::Component {
public:
  float pieceUnits = 2;  // world units covered by a figure's picture
  int pixels = 256;      // the picture's size on this screen

  void Awake() override;
};

}  // namespace Kavuri::Pondra::matching_scene
