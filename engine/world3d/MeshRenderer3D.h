// Draws a Mesh3D at its object's place in every camera's view (through the
// 3D world's render pass). Faces are sorted far to near within their draw
// layer, and the layers are drawn in order: the ground, then the road and
// other flat things lying on it, then shadows, then solid things.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/world3d/Mesh3D.h"

namespace engine {

enum class DrawLayer3D { Ground = 0, Road = 1, Shadow = 2, Solid = 3 };

class MeshRenderer3D : public Component {
public:
  Mesh3DPtr mesh;
  DrawLayer3D layer = DrawLayer3D::Solid;
  Color tint = Color::White();
  // Lit by a fixed sun from the face's slope (flat shading); off: the face colours as they are.
  bool shaded = true;
  // Added to each face's distance when sorting (world units; more: drawn earlier).
  float depthBias = 0;
  // Camera layers it shows on (bit n: Camera::cullingMask bit n).
  int cameraLayer = 0;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
