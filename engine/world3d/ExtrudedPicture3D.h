// A picture's silhouette made into a solid: a vehicle's side view becomes a
// body `width` deep, the picture itself on both sides (its right edge, the
// nose, towards the object's +z; the foot, its bottom centre, on the
// object's origin), walled round its outline in the colours the picture has
// just inside the outline, so the ends and the roof take the vehicle's own
// colours. Dark parts near the bottom (tyres, wheels) are walled only
// `rimDepth` in from either side, so the wheels stand apart and the ground
// shows between them. The 3D pass draws the body as one unit, its walls in
// the order the camera sees them, with an optional soft shadow under it.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

#include <memory>
#include <vector>

namespace engine {

// The outline of a picture's opaque part, as walls to extrude.
struct PictureExtrusion {
  struct Wall {
    // Along the outline with the picture's opaque part on the left: x from
    // the picture's left edge (0) to its right edge (1), y up from its
    // bottom edge, both in units of the picture's width.
    Vec2 a, b;
    Color color;  // the picture's colour just inside the outline there
    bool rim = false;
  };
  std::vector<Wall> walls;
  float aspect = 1;  // the picture's height over its width
};

struct ExtrusionOptions {
  int columns = 64;           // outline sampling cells across the picture
  float rimBelow = 0.58f;     // of the picture's height: walls lower than this may be rims
  float rimLuminance = 0.3f;  // walls darker than this there are rims
};

// The walls round the opaque pixels (alpha above half) of `region` (pixels,
// top-left origin) of `pixels`. Specks smaller than two cells are dropped.
PictureExtrusion ExtrudePicture(const Bitmap& pixels, Rect region, const ExtrusionOptions& options = {});

class ExtrudedPicture3D : public Component {
public:
  SpritePtr sprite;        // the side view, nose to the right
  float height = 1;        // world units; the length follows the picture
  float width = 0.8f;      // world units across
  float rimDepth = 0.2f;   // world units in from each side
  Color color = Color::White();
  // Ground shadow half sizes across and along, world units (0: none).
  Vec2 shadowSize;
  // Fading scenery (fadeWhenInWay) never hides it from the camera.
  bool keepInSight = false;
  int cameraLayer = 0;

  float length() const;
  // The body's box in its object's space: x within ±width/2, y from 0 to
  // height, z within ±length/2.
  Vec3 localCenter() const { return {0, height * 0.5f, 0}; }
  Vec3 localSize() const { return {width, height, length()}; }
  // The outline, made from the picture's pixels on first use and shared by
  // every body of the world that shows the same picture. Null without one.
  const PictureExtrusion* shape();

  void OnEnable() override;
  void OnDisable() override;

private:
  std::shared_ptr<const PictureExtrusion> shape_;
  const Sprite* shapeOf_ = nullptr;
};

}  // namespace engine
