/*
 * Keeps a renderer in its world's mesh list while it is enabled, asking for the world's render
 * pass before listing it.
 */
#include "engine/world3d/MeshRenderer3D.h"

#include "engine/core/EnabledList.h"
#include "engine/world3d/World3DPass.h"
#include "engine/world3d/World3DRegistry.h"

namespace engine {

void MeshRenderer3D::OnEnable() {
  World3DPass::Of(world());
  AddEnabled(World3DRegistry::Of(world()).meshes, this);
}
void MeshRenderer3D::OnDisable() { RemoveEnabled(World3DRegistry::Of(world()).meshes, this); }

}  // namespace engine
