// A picture standing at its object's place and facing the camera, like a
// cardboard cut-out: its foot (the picture's bottom centre) on the object's
// origin, `height` world units tall. A vehicle's side view is mirrored so
// that its nose points the way the object is heading on the screen, and
// narrows as the heading turns towards or away from the camera, so the
// cut-out seems to turn with the road. An optional soft shadow lies on the
// ground under it. Pointer hits on the picture count as hits on the object.
// Trees and bushes are cut-outs that stand still (followHeading off).
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace engine {

struct CameraView;

class Billboard3D : public Component {
public:
  SpritePtr sprite;
  float height = 1;  // world units; the width follows the picture
  Color color = Color::White();
  // The picture's nose points right; mirror it to the heading on screen.
  bool followHeading = true;
  // Narrowest width, as a fraction, when the heading points at the camera.
  float minTurnWidth = 0.55f;
  // Ground shadow half sizes across and along the heading, world units (0: none).
  Vec2 shadowSize;
  // Lifted this far above the object's origin (world units).
  float lift = 0;
  bool raycastTarget = true;
  int cameraLayer = 0;
  // Fades while it covers something that must stay in sight (see
  // ExtrudedPicture3D::keepInSight).
  bool fadeWhenInWay = false;

  // The picture's four corners in world space for a view, lower-left first
  // (counter-clockwise on screen); false when no picture is set.
  bool WorldCorners(const CameraView& view, Vec3 out[4], bool& mirrored) const;

  float fade() const { return fade_; }

  void OnEnable() override;
  void OnDisable() override;

private:
  friend class World3DPass;
  float fade_ = 1;
  double inWayAt_ = -1e9;
};

}  // namespace engine
