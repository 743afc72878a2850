// Renderers: where a frame's draw list becomes pixels. The desktop draws
// with SDL (SdlRenderer: a window, or off screen for headless runs and
// screenshots), the browser with WebGL on the page's canvas
// (WebGlRenderer); the backend that runs a world makes its own. Coordinates
// are device screen pixels with the origin bottom-left.
#pragma once
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace engine {

// Draws frames of a width x height drawing area.
class Renderer {
public:
  virtual ~Renderer() = default;

  // The drawing area in device pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;

  // Fills the whole drawing area.
  virtual void Clear(Color color) = 0;
  // Runs the list's clears and quads in order.
  virtual void Draw(const DrawList& list) = 0;
  // Shows the frame where someone looks (nothing off screen, nor where the
  // page shows the canvas by itself).
  virtual void Present() = 0;
  // Counts a frame; GPU copies of textures not drawn for kKeepFrames go.
  virtual void EndFrame() = 0;

  // The drawn pixels: a copy in RGBA32, rows from the top (a window's at
  // its own pixel size); null when they cannot be read.
  virtual std::shared_ptr<Texture> ReadPixels() const = 0;
  // One pixel, x from the left and y from the bottom (screen convention).
  virtual Rgba8 ReadPixel(int x, int y) const = 0;
  // The frame as an opaque PNG; false (and a warning in the log) on failure.
  bool SaveScreenshot(const std::filesystem::path& file) const;

  // GPU copies of textures held now.
  virtual size_t gpuTextureCount() const = 0;
  // Draw calls made by the last Draw (batches of quads and clears).
  virtual int lastDrawCalls() const = 0;

  static constexpr long kKeepFrames = 600;
};

// A renderer over an off-screen picture of width x height device pixels
// (headless runs, screenshots), of the platform's kind; null, with the
// reason in the log, where the platform has none (the browser).
std::unique_ptr<Renderer> CreateOffscreenRenderer(int width, int height);

}  // namespace engine
