// A simple model: flat faces (triangles or quads) in local space, each
// with its own colour, optionally textured. Built once by the scene files
// and shared by the renderers that draw it.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

#include <memory>
#include <vector>

namespace engine {

struct MeshFace {
  Vec3 v[4];
  Vec2 uv[4];
  int count = 3;  // 3 or 4 corners, in order around the face
  Color color = Color::White();
};

class Mesh3D {
public:
  std::vector<MeshFace> faces;
  std::shared_ptr<Texture> texture;  // null: faces draw their colour alone

  void AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color color);
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);
  // An axis-aligned box: centre, size, and the colours of its top and sides.
  void AddBox(Vec3 center, Vec3 size, Color top, Color sides);
  // A flat disc in the y = height plane (n corners).
  void AddDisc(Vec3 center, float radiusX, float radiusZ, int corners, Color color);
};

using Mesh3DPtr = std::shared_ptr<const Mesh3D>;

}  // namespace engine
