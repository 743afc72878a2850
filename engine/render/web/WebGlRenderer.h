// The browser's renderer: draws a DrawList with WebGL 1 on a page's canvas
// through Emscripten's GLES2 bindings. One shader pair (device pixels to
// clip space, texture coordinates, a tint colour), one vertex buffer
// refilled each frame over a fixed index buffer of quads; quads are batched
// while their texture stays the same, clears are scissored clears of their
// viewport. Blending is SDL's "blend" mode (colour by source alpha, alpha
// added over), filtering linear, edges clamped, no mipmaps. Coordinates are
// device screen pixels with the origin bottom-left; the drawing area sits in
// the canvas centred and scaled (the rest black), as in the desktop window.
// The canvas keeps its pixels between frames (preserveDrawingBuffer), so
// that a frame may draw only what changed (SetDrawOnlyChanges).
// GPU copies of textures are keyed by id, refreshed by version and dropped
// after Renderer::kKeepFrames frames unused. When the browser takes the
// context away nothing is drawn; when it gives it back every texture is
// uploaded again.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class WebGlRenderer final : public Renderer {
public:
  // A WebGL 1 context on the canvas (a CSS selector) for a drawing area of
  // width x height device pixels, filling the canvas's present size. Null
  // (with an error in the log) when the page gives no context.
  static std::unique_ptr<WebGlRenderer> Create(const std::string& canvasSelector, int width, int height);
  ~WebGlRenderer() override;
  WebGlRenderer(const WebGlRenderer&) = delete;
  WebGlRenderer& operator=(const WebGlRenderer&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }
  // Where the drawing area sits in a canvas of canvasWidth x canvasHeight
  // pixels: scaled by `scale`, its top-left corner at (offsetX, offsetY)
  // canvas pixels from the canvas's top-left (PageFit's numbers).
  void SetPlacement(int canvasWidth, int canvasHeight, float scale, float offsetX, float offsetY);
  // The same, centred and scaled to fit the canvas.
  void SetOutputSize(int canvasWidth, int canvasHeight);
  float outputScale() const { return scale_; }
  float offsetX() const { return offsetX_; }
  float offsetY() const { return offsetY_; }

  // Draws only what changed since the last frame (the page's frames do):
  // a list like the last one draws nothing at all, so the page has no new
  // frame to show; otherwise only rectangles about what moved, came, went,
  // changed or changed places are drawn again (at most kMaxRects, gathered
  // on a grid of kTilePixels), over the pixels the canvas kept. Turning it on
  // or off, a new placement or a context given back draws the next frame
  // whole. The pixels are those of a whole frame.
  void SetDrawOnlyChanges(bool on);
  bool drawsOnlyChanges() const { return onlyChanges_; }

  // Clear fills the drawing area (the bars around it black); drawing only
  // changes, it sets the colour the next Draw starts from. The page shows
  // the canvas by itself when the frame's task ends, so Present does nothing.
  void Clear(Color color) override;
  void Draw(const DrawList& list) override;
  void Present() override {}
  void EndFrame() override;

  // The drawn pixels; the drawing area is read at the canvas's pixel size.
  Rgba8 ReadPixel(int x, int y) const override;
  std::shared_ptr<Texture> ReadPixels() const override;
  // One pixel of the whole canvas (the bars included), x and y in canvas
  // pixels from its top-left corner.
  Rgba8 ReadCanvasPixel(int x, int y) const;
  int canvasWidth() const { return canvasWidth_; }
  int canvasHeight() const { return canvasHeight_; }

  // Draw calls made by the last Draw (batches of quads and clears).
  int lastDrawCalls() const override { return lastDrawCalls_; }
  // Drawing only changes: the canvas pixels and the draw calls of the last
  // Draw that drew anything, and the Draws that drew nothing.
  int64_t lastDrawnPixels() const { return lastDrawnPixels_; }
  int lastFrameDrawCalls() const { return lastFrameDrawCalls_; }
  long skippedFrames() const { return skippedFrames_; }
  size_t gpuTextureCount() const override { return gpu_.size(); }
  // The largest texture side the context takes.
  int maxTextureSize() const { return maxTextureSize_; }
  bool contextLost() const { return lost_; }
  // How often the browser gave the context back after taking it.
  int contextRestores() const { return restores_; }

  // Called from the canvas's context events.
  void OnContextLost();
  void OnContextRestored();

private:
  WebGlRenderer(std::string canvas, intptr_t context, int width, int height);
  bool MakeResources();
  // Whether the shaders compiled and linked (asked once, at the first draw,
  // which waits for them): the program is dropped, and an error logged, if not.
  bool ProgramReady();
  void ReleaseResources();
  unsigned GpuTexture(const Texture* texture);
  void Upload(unsigned name, const Bitmap& image);
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // GL pixels of the canvas, origin bottom-left, x1 and y1 past the end
    int64_t area() const { return int64_t(x1 - x0) * (y1 - y0); }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  void DrawItems(const DrawList& list, const Box& clip, bool all);
  bool FindChanges(const DrawList& list);
  void Execute(const Box& clip);
  void BindState();
  void ScissorDevice(const Rect& r, const Box& clip);
  Box AreaBox() const { return {areaX_, areaY_, areaX_ + areaW_, areaY_ + areaH_}; }

  struct Vertex {
    float x, y, u, v;
    Rgba8 color;
  };
  struct Command {
    enum class Kind : uint8_t { Quads, Clear } kind = Kind::Quads;
    unsigned texture = 0;
    uint32_t firstQuad = 0, quads = 0;
    Rgba8 color;
    Rect viewport;
  };
  struct GpuEntry {
    unsigned texture = 0;
    uint32_t version = 0;
    float scale = 1;  // of the upload against the texture's pixels
    long lastUsed = 0;
    bool refused = false;  // this version could not be uploaded; not tried again
    // Set when the texture's own pixels were dropped after the upload: this
    // copy then stays while the texture lives, so nothing is made twice.
    std::weak_ptr<const Texture> purged;
  };

  std::string canvas_;
  intptr_t context_;
  int width_, height_;
  bool lost_ = false;
  int restores_ = 0;
  int maxTextureSize_ = 0;

  unsigned program_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, white_ = 0;
  unsigned vertexShader_ = 0, fragmentShader_ = 0;  // until the program is checked
  bool programChecked_ = false;
  int positionAt_ = -1, uvAt_ = -1, colorAt_ = -1, toClipAt_ = -1, samplerAt_ = -1;

  std::unordered_map<uint64_t, GpuEntry> gpu_;
  std::vector<Vertex> vertices_;
  std::vector<Command> commands_;
  long frame_ = 0;
  int lastDrawCalls_ = 0;

  // Drawing only changes: what each item of the last list was (a hash of
  // all it draws with and its box), the boxes to draw again this frame.
  struct Seen {
    uint64_t hash = 0;
    Box box;
  };
  bool onlyChanges_ = false;
  bool redrawAll_ = true;
  Rgba8 clearColor_{0, 0, 0, 255};
  std::vector<Seen> previous_, current_;
  static constexpr int kTilePixels = 24;  // canvas pixels
  static constexpr size_t kMaxRects = 24;
  std::vector<Box> damage_, rects_;
  std::vector<uint8_t> tiles_;
  std::vector<size_t> active_, next_;
  std::unordered_map<uint64_t, int> counts_;
  std::vector<const Seen*> matchedBefore_, matchedNow_;
  int64_t lastDrawnPixels_ = 0;
  int lastFrameDrawCalls_ = 0;
  long skippedFrames_ = 0;

  int canvasWidth_ = 1, canvasHeight_ = 1;
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  int areaX_ = 0, areaY_ = 0, areaW_ = 1, areaH_ = 1;  // GL pixels, origin bottom-left
};

}  // namespace engine
