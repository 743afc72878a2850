// Cameras: what part of the world is shown where on the screen, and the
// conversions between screen pixels (device profile, origin bottom-left) and
// world points. A camera looks along its transform's +z; orthographic
// cameras show 2 x orthographicSize world units from bottom to top.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

namespace engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Precomputed projection of one camera for a frame (also used per call).
struct CameraView {
  Vec3 position;
  Quat rotation;
  Quat inverse;
  Rect pixelRect;
  bool orthographic = true;
  float halfHeight = 5;  // orthographic: world units; perspective: tan(fov / 2)
  float aspect = 1;
  float nearClip = 0.3f;
  // World point to screen pixels; z is the distance in front of the camera.
  Vec3 WorldToScreen(Vec3 world) const;
  // World point to the camera's own axes (+z ahead).
  Vec3 WorldToLocal(Vec3 world) const { return inverse * (world - position); }
  // A point in the camera's axes to screen pixels; z stays the distance in front.
  Vec3 LocalToScreen(Vec3 local) const;
  Vec3 ScreenToWorld(Vec3 screen) const;
};

// A view of the world drawn into a part of the screen.
class Camera : public Component {
public:
  bool orthographic = true;
  float orthographicSize = 5;  // half the view's height, world units
  float fieldOfView = 60;      // vertical, degrees (perspective)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;             // cameras draw in increasing depth
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  Rect rect{0, 0, 1, 1};       // viewport, fractions of the screen
  uint32_t cullingMask = ~0u;  // bit n set: draws sprites and particles of layer n
  bool isMain = false;         // marks the scene's main camera

  // The first active, enabled camera marked isMain; null when none is.
  static Camera* Main(World& world);
  // Active, enabled cameras in drawing order (depth, then enable order).
  static std::vector<Camera*> AllCameras(World& world);

  Rect pixelRect() const;  // screen pixels of the device profile
  float aspect() const;
  CameraView View() const;

  Vec3 WorldToScreenPoint(Vec3 world) const { return View().WorldToScreen(world); }
  // screen.z is the distance in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const { return View().ScreenToWorld(screen); }
  // From the near plane into the scene through the screen point.
  Ray ScreenPointToRay(Vec2 screen) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
