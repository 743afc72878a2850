// A dialog frame: a 9-slice picture whose border keeps its size while the
// middle stretches, drawn as tiles of at most kTileUnits so that every piece
// goes down the renderer's one path for small quads and neighbouring pieces
// meet without a hairline between them.
#pragma once
#include "engine/ui/Image.h"

namespace Kavuri::Pondra {

class UguiPanelImage : public engine::Image {
public:
  static constexpr float kTileUnits = 90;  // canvas units: well below the renderer's large-quad size on every screen

  void OnPopulateMesh(engine::UiMesh& mesh) override;
};

}  // namespace Kavuri::Pondra
