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

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FRect;
struct SDL_Rect;

namespace engine {

// Frames drawn by SDL: on a window or on an off-screen picture.
class SdlRenderer final : public Renderer {
public:
  // Headless: a software renderer over a width x height picture. Null (with
  // an error in the log) when SDL cannot make one.
  static std::unique_ptr<SdlRenderer> CreateSoftware(int width, int height);
  // Around a window's renderer, which stays the caller's. width x height is
  // the drawing size in device pixels (the renderer's logical size).
  // `drawnOn`: the picture a software renderer made with
  // SDL_CreateSoftwareRenderer draws on (a window's own pixels are found
  // through the window).
  static std::unique_ptr<SdlRenderer> Wrap(SDL_Renderer* renderer, int width, int height, SDL_Surface* drawnOn = nullptr);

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
  // Keeps each frame and draws the next one only where its draw list
  // differs (on for window renderers): the items that are new, gone or
  // changed mark the screen's tiles they touch, and those tiles are cleared
  // and drawn again with every item that reaches them, in order. The pixels
  // are the same as a whole frame's.
  void SetKeepFrame(bool on);
  // The share of the drawing area (0 to 1) that the last Draw drew again.
  float lastRedrawnShare() const { return lastRedrawnShare_; }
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

  // Draws quads (four vertices each, drawn as the triangles a-b-c and a-c-d)
  // on `surface`, the pixels `renderer` (SDL's software renderer) draws on,
  // exactly as SDL_RenderGeometry would, within the renderer's clip: opaque
  // colour when `texture` is null (the draw blend mode must be none), else
  // a blended streaming texture. What SDL would draw otherwise (rectangles,
  // corners far off) is handed to SDL. False, with nothing drawn, when the
  // surface or the texture is not of a kind drawn here.
  // `scratch` (the caller's to free, null for none) keeps the picture
  // see-through colours are filled on, for the next call.
  static bool DrawQuadsOn(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Texture* texture, const SDL_Vertex* vertices,
                          int quads, SDL_Surface** scratch = nullptr);

  static constexpr size_t kKeptBytes = size_t(24) << 20;
  static constexpr size_t kKeptAfterSceneBytes = size_t(8) << 20;
  // What the scaled copies of a window's pictures may take.
  static constexpr size_t kPrescaledBytes = size_t(8) << 20;

private:
  struct GpuEntry;
  SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height);
  SDL_Texture* GpuTexture(const Texture* texture);
  // A texture of the surface's pixels; for SDL's software renderer a
  // streaming one where SDL would make it in the surface's own format, so
  // that DrawQuadsOn can read its texels.
  SDL_Texture* Upload(SDL_Surface* surface);
  // The pixels SDL's software renderer draws on now; null when another
  // target is set.
  SDL_Surface* DrawnSurface() const;
  void Flush(SDL_Texture* texture);
  static bool UprightInOrder(const DrawItem& item);
  // Within a small part of a pixel of an upright rectangle in the usual
  // corner order: `upright` is that rectangle.
  static bool NearlyUpright(const DrawItem& item, DrawItem& upright);
  bool CopyUpright(const DrawItem& item, SDL_Texture* texture);
  bool CopyRotated(const DrawItem& item, SDL_Texture* texture);
  bool CopyRect(const DrawItem& item, SDL_Texture* texture, const SDL_FRect& dst, double angle, int flip);
  // Draws the items of `items` whose indices are listed (all when `only` is null).
  void DrawItems(const std::vector<DrawItem>& items, const std::vector<uint32_t>* only);
  void DrawChanges(const std::vector<DrawItem>& items);
  // The output pixels an item may touch, cut to the drawing area.
  struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the end; empty when x1 <= x0 or y1 <= y0
    bool clipped = false;  // its pixels depend on the clip: drawn again only whole
  };
  PixelBox BoxOf(const DrawItem& item) const;
  // A linearly scaled copy of part of an uploaded picture at the size it is
  // drawn, as SDL would make it for an unclipped copy; null on failure.
  // `keep` is false for one made for this copy alone (the caller's to destroy).
  SDL_Texture* Prescaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h, bool& keep);
  void DropPrescaled(SDL_Texture* source);
  void DestroyGpuCopy(GpuEntry& e);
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
  SDL_Surface* drawnOn_ = nullptr;  // a wrapped software renderer's picture, when not a window's
  SDL_Surface* seeThrough_ = nullptr;  // what see-through colours are filled on (DrawQuadsOn)
  int width_, height_;
  std::unordered_map<uint64_t, GpuEntry> gpu_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  long frame_ = 0;
  int lastDrawCalls_ = 0;

  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;  // device pixels to output pixels
  int outWidth_ = 0, outHeight_ = 0;

  bool batchOpaque_ = false;  // the open batch is of opaque colour alone

  // The kept frame: the last frame's items with their pictures' versions and
  // boxes, found again by hash in the next frame's list.
  struct Seen {
    uint64_t texture = 0;  // id, 0 for none
    uint32_t version = 0;
    uint64_t hash = 0;
    PixelBox box;
  };
  bool keepFrame_ = false;
  bool frameKept_ = false;  // the kept frame holds the last frame drawn
  // SDL's software renderer draws on pixels of its own (the window's), which
  // stay from frame to frame: the frame is kept there. Other renderers keep
  // it in frameTexture_, copied to the window each frame.
  bool inPlace_ = false;
  SDL_Texture* frameTexture_ = nullptr;
  float lastRedrawnShare_ = 1;
  Rgba8 clearColor_{};
  Rgba8 keptClear_{};
  std::vector<DrawItem> previous_;
  std::vector<Seen> previousSeen_;
  std::vector<std::pair<uint64_t, uint32_t>> previousByHash_;  // (hash, index), sorted
  std::vector<Seen> seen_;
  std::vector<uint8_t> dirtyTiles_;
  std::vector<uint8_t> matched_;
  std::vector<uint32_t> only_;
  bool clearPending_ = false;  // Clear came after the last Draw

  // Scaled copies by (source, region, size), and when each was last drawn.
  struct PrescaleKey {
    SDL_Texture* source;
    int x, y, w, h, outW, outH;
    bool operator==(const PrescaleKey&) const = default;
  };
  struct PrescaleHash {
    size_t operator()(const PrescaleKey& k) const;
  };
  struct PrescaledCopy {
    SDL_Texture* texture = nullptr;
    size_t bytes = 0;
    long lastUsed = 0;
    long frames = 0;  // in which it was drawn
  };
  bool software_ = false;  // SDL's software renderer
  uint32_t streamFormat_ = 0;       // the surface format whose textures stream (0: none yet)
  uint32_t streamTextureFormat_ = 0;  // the format SDL gives a texture made from such a surface
  bool prescale_ = false;  // software window renderers: SDL would scale each copy anew
  std::unordered_map<PrescaleKey, PrescaledCopy, PrescaleHash> prescaled_;
  size_t prescaledBytes_ = 0;
};

}  // namespace engine
