/*
 * Leaves the mesh empty, so the element has nothing to draw.
 */
#include "game/ui/UguiTouchDetector.h"

#include "engine/ui/UiMesh.h"

namespace Kavuri::Pondra {

void UguiTouchDetector::OnPopulateMesh(engine::UiMesh& mesh) { mesh.Clear(); }

}  // namespace Kavuri::Pondra
