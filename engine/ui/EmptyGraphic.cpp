// EmptyGraphic: an empty mesh.
#include "engine/ui/EmptyGraphic.h"

#include "engine/ui/UiMesh.h"

namespace engine {

void EmptyGraphic::OnPopulateMesh(UiMesh& mesh) { mesh.Clear(); }

}  // namespace engine
