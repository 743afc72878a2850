// The 3D world's render pass: for each camera, the faces of every mesh
// renderer, the cut-outs of every billboard and the extruded bodies are
// taken to the camera's space, clipped at its near plane, projected to
// screen pixels and sorted far to near within their draw layers (painter's
// order; a house or a body sorts as one unit), then handed to the render
// system's draw list before the camera's sprites and canvases. Scenery
// that would cover a body kept in sight fades while it does (for a camera
// of the rig, only the body its live virtual camera follows).
// Registered with the world's render system on first use.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world3d/SoftShadow.h"

#include <cstdint>
#include <vector>

namespace engine {

class World;
class MeshRenderer3D;
class Billboard3D;
class ExtrudedPicture3D;

class World3DPass : public WorldPass {
public:
  static World3DPass& Of(World& world);
  explicit World3DPass(World& world) : world_(world) {}

  void Collect(Camera& camera, const CameraView& view, std::vector<DrawItem>& out) override;

  // What the last frame drew, all cameras together.
  struct Stats {
    long long frame = -1;
    int faces = 0;       // drawn
    int billboards = 0;  // drawn
    int bodies = 0;      // drawn
    int culled = 0;      // off screen or behind the camera
    int inWay = 0;       // renderers faded because they covered a body kept in sight
  };
  const Stats& stats() const { return stats_; }

  // The fixed sun: faces lit by the cosine to it, from `kAmbient` to 1.
  static constexpr float kAmbient = 0.72f;
  // Scenery covering a body kept in sight draws this opaque at once, and
  // comes back over this many seconds once it covers it no more.
  static constexpr float kInWayAlpha = 0.3f;
  static constexpr float kFadeBackSeconds = 0.35f;
  // A body standing higher than this (world units) stands on a raised road:
  // it sorts this much nearer, so the road it stands on never covers it.
  static constexpr float kGroundLevel = 0.05f;
  static constexpr float kStandingBias = 2.0f;

private:
  struct Primitive {
    int layer;
    float depth;  // larger is farther
    uint32_t seq, begin, end;
    int owner;    // index into faders_, -1 for what never fades
  };
  // A renderer that may fade, and whether it covers a body in this view.
  struct Fader {
    float* fade;
    double* inWayAt;  // game time it was last in the way
    bool inWay;
  };
  // Clips a camera-space polygon at the near plane and the view's sides,
  // projects it and appends its quads; false when nothing is left (or it
  // faces away and `cullBack` is set).
  bool EmitPolygon(const CameraView& view, const Vec3* cam, const Vec2* uv, int count, Rgba8 color,
                   const Texture* texture, bool cullBack = false);
  void AddPrimitive(int layer, float depth, uint32_t begin, int owner);
  void CollectMesh(MeshRenderer3D& r, const CameraView& view);
  void CollectBillboard(Billboard3D& b, const CameraView& view);
  void CollectBody(ExtrudedPicture3D& b, const CameraView& view, bool mayKeepInSight);
  // A soft shadow quad lying on the ground (or on a raised road) under a thing.
  void EmitShadow(const CameraView& view, Vec3 centre, Vec3 across, Vec3 along, ShadowShape shape);
  int AddFader(float* fade, double* inWayAt);
  void FadeWhatIsInWay();

  World& world_;
  std::vector<DrawItem> scratch_;
  std::vector<Primitive> prims_;
  std::vector<Fader> faders_;
  std::vector<size_t> keptInSight_;  // indices into prims_
  Stats stats_;
  uint32_t seq_ = 0;
};

}  // namespace engine
