// A simple model: flat faces (triangles or quads) in local space, each
// with its own colour, optionally textured. Built once by the scene files
// and shared by the renderers that draw it. A face's front is the side from
// which its corners run counter-clockwise (x right, y up, looking along +z).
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
  // The quad a, b, c, d (corners in order around it) with its front turned
  // towards `outward`.
  void AddQuadFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color color);
  void AddTriangleFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color color);
  // The direction a face's front looks (not normalised).
  static Vec3 FrontOf(Vec3 a, Vec3 b, Vec3 c) { return -Vec3::Cross(b - a, c - a); }
  // An axis-aligned box: centre, size, and the colours of its top and sides.
  void AddBox(Vec3 center, Vec3 size, Color top, Color sides);
  // A flat disc in the y = height plane (n corners).
  void AddDisc(Vec3 center, float radiusX, float radiusZ, int corners, Color color);
};

using Mesh3DPtr = std::shared_ptr<const Mesh3D>;

}  // namespace engine
