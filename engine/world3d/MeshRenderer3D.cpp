#include "engine/world3d/MeshRenderer3D.h"

#include "engine/world3d/World3DPass.h"
#include "engine/world3d/World3DRegistry.h"

namespace engine {

void MeshRenderer3D::OnEnable() {
  World3DPass::Of(world());
  World3DRegistry::Add(World3DRegistry::Of(world()).meshes, this);
}
void MeshRenderer3D::OnDisable() { World3DRegistry::Remove(World3DRegistry::Of(world()).meshes, this); }

}  // namespace engine
