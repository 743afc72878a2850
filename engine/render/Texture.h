// Textures: pictures kept as pixels in memory (an SDL surface in RGBA32 byte
// order), independent of any renderer. Each renderer makes its GPU copy
// lazily and refreshes it when the pixels change (version()). A deferred
// texture knows its size at once and makes its pixels on first use, so a
// picture that is never drawn (a headless run) is never rasterised.
#pragma once
#include "engine/base/Math.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct SDL_Surface;

namespace engine {

// One pixel in memory order R, G, B, A.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba8&) const = default;
};

// A picture in memory: the pixels of a figure, an icon, a rendered text.
class Texture : public std::enable_shared_from_this<Texture> {
public:
  // Takes ownership of the surface and converts it to RGBA32 when needed.
  // Null when the surface is null or cannot be converted.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name = {});
  // A transparent picture of the given size in pixels.
  static std::shared_ptr<Texture> Create(int width, int height, std::string name = {});
  // The shared 1 x 1 opaque white picture drawn for untextured quads.
  static const std::shared_ptr<Texture>& White();
  // Makes the pixels on first use: `make` returns a width x height surface
  // (any format; another size or null leaves the picture transparent, with a
  // warning). It runs once, on the thread that first reads the pixels.
  using PixelSource = std::function<SDL_Surface*()>;
  // Makes the picture at another size (a renderer drawing it smaller), for
  // the caller to own; null when it cannot.
  using ScaledSource = std::function<SDL_Surface*(int width, int height)>;
  static std::shared_ptr<Texture> CreateDeferred(int width, int height, PixelSource make, std::string name = {},
                                                 ScaledSource scaled = {});

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  // The pixels (made now if deferred).
  SDL_Surface* surface() const;
  // Whether the pixels exist yet (false only for a deferred texture not used).
  bool resident() const { return surface_ != nullptr; }
  // A deferred picture whose pixels were never asked for, made afresh at
  // width x height (which it may round by a pixel); null otherwise.
  SDL_Surface* MakeScaled(int width, int height) const;
  // Drops the pixels of a deferred picture that nobody edited (a renderer
  // keeps its own copy); they are made again if read. False when it cannot.
  bool Purge() const;

  // Pixels with x from the left and y from the top (the stored row order).
  Rgba8 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba8 pixel);
  Rgba8* Row(int y);
  const Rgba8* Row(int y) const;
  // Call after writing pixels so that renderers upload them again.
  void MarkModified() { ++version_; }

  // A copy of the pixels (a new identity, version 0).
  std::shared_ptr<Texture> Clone(std::string name = {}) const;
  // Writes a PNG; false (and a warning in the log) on failure.
  bool SavePng(const std::filesystem::path& file) const;

  // Unique for the life of the process: renderers key their GPU copies by it.
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }

private:
  Texture(SDL_Surface* surface, std::string name);
  Texture(int width, int height, PixelSource make, std::string name);
  void MakePixels() const;
  mutable SDL_Surface* surface_;
  mutable PixelSource make_;
  ScaledSource scaled_;
  int width_, height_;
  std::string name_;
  uint64_t id_;
  uint32_t version_ = 0;
};

}  // namespace engine
