// The renderer: draws a DrawList on a desktop window's SDL renderer
// (accelerated or not) or, headless, on a software renderer over a surface
// of the device's pixel size that can be written to a PNG. In a window,
// upright and rotated rectangles go through SDL's copy calls and only other
// shapes through SDL_RenderGeometry; off screen, small quads are batched as
// geometry. Coordinates are device screen pixels with the origin bottom-left;
// a window renderer is expected to have its logical size set to them.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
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

// Where frames are drawn: a window or an off-screen picture.
class Renderer {
public:
  // Headless: a software renderer over a width x height picture. Null (with
  // an error in the log) when SDL cannot make one.
  static std::unique_ptr<Renderer> CreateSoftware(int width, int height);
  // Around a window's renderer, which stays the caller's. width x height is
  // the drawing size in device pixels (the renderer's logical size).
  static std::unique_ptr<Renderer> Wrap(SDL_Renderer* renderer, int width, int height);

  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool isSoftware() const { return target_ != nullptr; }
  SDL_Renderer* sdl() const { return renderer_; }

  // Fills the whole drawing area.
  void Clear(Color color);
  // Runs the list's clears and quads in order (quads batched per texture).
  void Draw(const DrawList& list);
  // Shows the frame (window renderers; nothing for the software one).
  void Present();
  // Counts a frame; GPU copies of textures not drawn for kKeepFrames go.
  void EndFrame();

  // The drawn pixels: a copy in RGBA32, rows from the top.
  std::shared_ptr<Texture> ReadPixels() const;
  // One pixel, x from the left and y from the bottom (screen convention).
  Rgba8 ReadPixel(int x, int y) const;
  // The frame as a PNG; false (and a warning in the log) on failure.
  bool SaveScreenshot(const std::filesystem::path& file) const;

  size_t gpuTextureCount() const { return gpu_.size(); }
  // Draw calls made by the last Draw (batches of quads and clears).
  int lastDrawCalls() const { return lastDrawCalls_; }

  static constexpr long kKeepFrames = 600;

private:
  Renderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height);
  SDL_Texture* GpuTexture(const Texture* texture);
  void Flush(SDL_Texture* texture);
  bool CopyUpright(const DrawItem& item, SDL_Texture* texture, float screenHeight);
  bool CopyRotated(const DrawItem& item, SDL_Texture* texture, float screenHeight);
  bool CopyRect(const DrawItem& item, SDL_Texture* texture, const SDL_FRect& dst, double angle, int flip);

  struct GpuEntry {
    SDL_Texture* texture = nullptr;
    uint32_t version = 0;
    long lastUsed = 0;
  };
  SDL_Renderer* renderer_;
  SDL_Surface* target_;  // software renderer's picture; null for a window
  int width_, height_;
  std::unordered_map<uint64_t, GpuEntry> gpu_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  long frame_ = 0;
  int lastDrawCalls_ = 0;
};

}  // namespace engine
