// Draws a Mesh3D at its object's place in every camera's view (through the
// 3D world's render pass). Faces are sorted far to near within their draw
// layer, and the layers are drawn in order: the ground; the road's edges,
// its surface and its markings lying on it; shadows that stand still, then
// those that move; then solid things. A renderer can instead draw as one
// unit (a house: its faces in mesh order, placed among the others by the
// mesh's centre), which is exact for a convex mesh whose faces away from
// the camera are left out.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/world3d/Mesh3D.h"

namespace engine {

enum class DrawLayer3D { Ground = 0, RoadEdge, Road, RoadMarking, Shadow, MovingShadow, Solid };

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
  // Leaves out faces seen from behind (a face's front is where its corners
  // run counter-clockwise, as AddQuad and AddBox make them).
  bool cullBackFaces = false;
  // All faces drawn together in mesh order, sorted among the others by the
  // centre of the mesh's bounds.
  bool drawAsOne = false;
  // Fades while it covers something that must stay in sight (see
  // ExtrudedPicture3D::keepInSight).
  bool fadeWhenInWay = false;

  // How opaque the renderer draws now (1, or less while it was in the way).
  float fade() const { return fade_; }

  void OnEnable() override;
  void OnDisable() override;

private:
  friend class World3DPass;
  float fade_ = 1;
  double inWayAt_ = -1e9;
};

}  // namespace engine
