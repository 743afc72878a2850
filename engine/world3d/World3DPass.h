// The 3D world's render pass: for each camera, the faces of every mesh
// renderer and the cut-outs of every billboard are taken to the camera's
// space, clipped at its near plane, projected to screen pixels and sorted
// far to near within their draw layers (painter's order), then handed to
// the render system's draw list before the camera's sprites and canvases.
// Registered with the world's render system on first use.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RenderSystem.h"

#include <cstdint>
#include <vector>

namespace engine {

class World;

class World3DPass : public WorldPass {
public:
  static World3DPass& Of(World& world);
  explicit World3DPass(World& world) : world_(world) {}

  void Collect(Camera& camera, const CameraView& view, std::vector<DrawItem>& out) override;

  // What the last frame drew, all cameras together.
  struct Stats {
    long long frame = -1;
    int faces = 0;      // drawn
    int billboards = 0; // drawn
    int culled = 0;     // off screen or behind the camera
  };
  const Stats& stats() const { return stats_; }

  // The fixed sun: faces lit by the cosine to it, from `kAmbient` to 1.
  static constexpr float kAmbient = 0.72f;

private:
  struct Primitive {
    int layer;
    float depth;  // larger is farther
    uint32_t seq, begin, end;
  };
  // Clips a camera-space polygon at the near plane, projects and emits it.
  void EmitPolygon(const CameraView& view, const Vec3* cam, const Vec2* uv, int count, Rgba8 color,
                   const Texture* texture, int layer, float depth);

  World& world_;
  std::vector<DrawItem> scratch_;
  std::vector<Primitive> prims_;
  Stats stats_;
  uint32_t seq_ = 0;
};

}  // namespace engine
