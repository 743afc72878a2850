// The desktop's renderer: draws a DrawList on a desktop window's SDL renderer
// (accelerated or not) or, headless, on a software renderer over a surface
// of the device's pixel size that can be written to a PNG. In a window,
// upright and rotated rectangles go through SDL's copy calls and only other
// shapes through SDL_RenderGeometry; off screen, small quads are batched as
// geometry. Coordinates are device screen pixels with the origin bottom-left;
// a window renderer is expected to have its logical size set to them.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FRect;

namespace engine {

// Frames drawn by SDL: on a window or on an off-screen picture.
class SdlRenderer final : public Renderer {
public:
  // Headless: a software renderer over a width x height picture. Null (with
  // an error in the log) when SDL cannot make one.
  static std::unique_ptr<SdlRenderer> CreateSoftware(int width, int height);
  // Around a window's renderer, which stays the caller's. width x height is
  // the drawing size in device pixels (the renderer's logical size).
  static std::unique_ptr<SdlRenderer> Wrap(SDL_Renderer* renderer, int width, int height);

  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }
  // Window renderers: the size of the window in pixels. The drawing area
  // keeps its aspect, centred and scaled to fit (the rest stays black), and
  // is drawn at the window's own pixel size; textures are uploaded at the
  // size they are drawn. A software renderer keeps 1:1.
  void SetOutputSize(int pixelsWide, int pixelsHigh);
  float outputScale() const { return scale_; }
  // Device pixels (origin bottom-left) of a point in output pixels (origin top-left).
  Vec2 OutputToDevice(float x, float y) const;
  // Keeps the drawn pixels of the leading part of the draw list that did
  // not change for a few frames in a texture of its own, and starts the next
  // frames from it (on for window renderers). The pixels are the same.
  void SetLayerCache(bool on);
  // Items of the last Draw that came from the layer cache.
  size_t lastCachedItems() const { return lastCachedItems_; }
  bool isSoftware() const { return target_ != nullptr; }
  SDL_Renderer* sdl() const { return renderer_; }

  // Quads are batched per texture; Present shows a window's frame (nothing
  // for the software one); a window's pixels are read at its own pixel size.
  // EndFrame drops the copies of textures that are gone, and keeps the
  // copies of pictures that would have to be made again past kKeepFrames
  // while all the copies take no more than kKeptBytes.
  void Clear(Color color) override;
  void Draw(const DrawList& list) override;
  void Present() override;
  void EndFrame() override;
  std::shared_ptr<Texture> ReadPixels() const override;
  Rgba8 ReadPixel(int x, int y) const override;
  size_t gpuTextureCount() const override { return gpu_.size(); }
  int lastDrawCalls() const override { return lastDrawCalls_; }

  // After a scene is gone (called after the next frame is drawn): the
  // copies not drawn in the last frame go, but for those of pictures that
  // would have to be made again, the latest drawn of which stay while they
  // take no more than keptBytes (a loading screen's, shown at every change).
  void DropUndrawn(size_t keptBytes);

  static constexpr size_t kKeptBytes = size_t(24) << 20;
  static constexpr size_t kKeptAfterSceneBytes = size_t(8) << 20;

private:
  SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height);
  SDL_Texture* GpuTexture(const Texture* texture);
  void Flush(SDL_Texture* texture);
  bool CopyUpright(const DrawItem& item, SDL_Texture* texture);
  bool CopyRotated(const DrawItem& item, SDL_Texture* texture);
  bool CopyRect(const DrawItem& item, SDL_Texture* texture, const SDL_FRect& dst, double angle, int flip);
  void DrawRange(const std::vector<DrawItem>& items, size_t begin, size_t end);
  size_t DrawCachedLayer(const std::vector<DrawItem>& items);
  void ApplyClip();
  float X(float x) const { return offsetX_ + scale_ * x; }
  float Y(float y) const { return offsetY_ + scale_ * (float(height_) - y); }

  struct GpuEntry {
    SDL_Texture* texture = nullptr;
    uint32_t version = 0;
    float scale = 1;  // of the upload against the texture's pixels
    size_t bytes = 0;  // of the copy's pixels
    long lastUsed = 0;
    // Set when the texture's own pixels were dropped after the upload: this
    // copy then stays while the texture lives and the copies fit in
    // kKeptBytes, so that little is made twice.
    std::weak_ptr<const Texture> purged;
    // The texture itself: a copy of a texture that is gone goes at the end
    // of the frame (a label whose size is animated makes one a frame).
    std::weak_ptr<const Texture> source;
  };
  SDL_Renderer* renderer_;
  SDL_Surface* target_;  // software renderer's picture; null for a window
  int width_, height_;
  std::unordered_map<uint64_t, GpuEntry> gpu_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  long frame_ = 0;
  int lastDrawCalls_ = 0;

  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;  // device pixels to output pixels
  int outWidth_ = 0, outHeight_ = 0;

  // The layer cache: the picture after the first cachedItems_ items of the
  // draw list, as they were drawn over a clear of clearColor_.
  struct Seen {
    uint64_t texture = 0;  // id, 0 for none
    uint32_t version = 0;
  };
  bool layerCache_ = false;
  SDL_Texture* layer_ = nullptr;
  size_t cachedItems_ = 0;
  size_t lastCachedItems_ = 0;
  size_t lastPrefix_ = 0;
  int stableFrames_ = 0;
  Rgba8 clearColor_{};
  Rgba8 cachedClear_{};
  std::vector<DrawItem> previous_;
  std::vector<Seen> previousTextures_;
};

}  // namespace engine
