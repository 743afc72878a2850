// The per-world lists of the 3D components that are active and enabled,
// kept by their enable and disable hooks so that physics, drawing and
// pointer hits never search the object tree.
#pragma once
#include <vector>

namespace engine {

class Collider3D;
class MeshRenderer3D;
class Billboard3D;
class ExtrudedPicture3D;
class VirtualCamera;
class CameraBrain;
class World;

class World3DRegistry {
public:
  // The world's registry, made on first use.
  static World3DRegistry& Of(World& world);

  std::vector<Collider3D*> colliders;
  std::vector<MeshRenderer3D*> meshes;
  std::vector<Billboard3D*> billboards;
  std::vector<ExtrudedPicture3D*> bodies;
  std::vector<VirtualCamera*> virtualCameras;
  std::vector<CameraBrain*> brains;
};

}  // namespace engine
