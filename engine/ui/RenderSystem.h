// Rendering a World: each frame the active cameras are walked in depth
// order; each clears its viewport (as its clear flags say) and draws the
// sprites and particles of the layers it shows together with the canvases
// it renders, sorted by (sorting layer, sorting order, distance), a sorting
// group or a canvas drawing as one unit. Overlay canvases come last, by
// their sorting order. The result is a DrawList; a Renderer (a window's, a
// page's canvas or off screen) turns it into pixels.
#pragma once
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextCache.h"
#include "engine/ui/UiLayout.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Canvas;
class World;
struct CameraView;

// A pass that draws a world of its own into each camera's view before that
// camera's sprites, particles and canvases (the 3D world registers one), so
// the render system needs to know nothing about what it draws.
class WorldPass {
public:
  virtual ~WorldPass() = default;
  // Appends this camera's items, in drawing order, to `out`.
  virtual void Collect(Camera& camera, const CameraView& view, std::vector<DrawItem>& out) = 0;
};

class RenderSystem {
public:
  // The world's render pass, made on first use.
  static RenderSystem& Of(World& world);
  explicit RenderSystem(World& world);

  struct Stats {
    int cameras = 0;
    int sprites = 0;     // drawn
    int particles = 0;   // drawn
    int canvases = 0;
    int uiElements = 0;  // UI objects laid out
    int culled = 0;      // sprites and particles off screen
    int quads = 0;
  };

  // Everything but the pixels: layout, projection, culling and sorting into
  // the frame's draw list.
  const DrawList& Build();
  // Build, then draw the list on the renderer (cleared to black first).
  void Render(Renderer& renderer);
  // Renders the world now on an off-screen renderer of the device's pixel
  // size and writes a PNG; false (logged) on failure.
  bool SaveScreenshot(const std::filesystem::path& file);
  // The off-screen renderer used by SaveScreenshot (made on first use).
  Renderer* offscreen();

  // Passes are called in the order added; a pass outlives its registration.
  void AddWorldPass(WorldPass* pass);
  void RemoveWorldPass(WorldPass* pass);

  const DrawList& drawList() const { return list_; }
  const Stats& stats() const { return stats_; }
  TextCache& texts() { return texts_; }

private:
  // One sorted unit: a sprite, a particle burst or a camera canvas. The
  // key packs (layer, order, -distance), (group, inner layer, inner order)
  // and (inner -distance, sequence) into three words compared in turn.
  struct Entry {
    uint64_t k1, k2, k3;
    uint32_t begin, end;  // range of scratch_
  };
  static Entry MakeEntry(int layer, int order, float far, int group, int innerLayer, int innerOrder, float innerFar,
                         int seq, uint32_t begin, uint32_t end);
  void CollectCamera(Camera& camera);
  void CollectSprites(const CameraView& view, uint32_t mask, int& seq);
  void CollectParticles(const CameraView& view, uint32_t mask, int& seq);
  void CollectCanvas(Canvas& canvas);
  void Emit(std::vector<Entry>& entries);

  World& world_;
  TextCache texts_;
  DrawList list_;
  std::vector<DrawItem> scratch_;
  std::vector<Entry> entries_;
  std::vector<UiNode> nodes_;
  std::vector<Canvas*> overlays_;
  std::vector<WorldPass*> passes_;
  Stats stats_;
  std::unique_ptr<Renderer> offscreen_;
};

}  // namespace engine
