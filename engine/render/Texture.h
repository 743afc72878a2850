// Textures: pictures kept as pixels in memory (RGBA8, rows from the top),
// independent of any renderer. Each renderer makes its GPU copy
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
#include <vector>

struct SDL_Surface;

namespace engine {

// One pixel in memory order R, G, B, A.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba8&) const = default;
};

// A picture's pixels in memory: width x height RGBA8 values, rows from the top, no
// padding between rows. Empty when it holds no picture.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<Rgba8> pixels;

  Bitmap() = default;
  // Transparent pixels of the given size.
  Bitmap(int w, int h) : width(w), height(h), pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0)) {}
  bool empty() const { return width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height); }
  Rgba8* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
  const Rgba8* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
};

// A picture in memory: the pixels of a figure, an icon, a rendered text.
class Texture : public std::enable_shared_from_this<Texture> {
public:
  // Takes the pixels; null when the image is empty.
  static std::shared_ptr<Texture> FromBitmap(Bitmap image, std::string name = {});
  // Desktop builds: takes ownership of the surface and copies its pixels in
  // RGBA8. Null when the surface is null or cannot be converted.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name = {});
  // A transparent picture of the given size in pixels.
  static std::shared_ptr<Texture> Create(int width, int height, std::string name = {});
  // The shared 1 x 1 opaque white picture drawn for untextured quads.
  static const std::shared_ptr<Texture>& White();
  // Makes the pixels on first use: `make` returns a width x height image
  // (another size or an empty image leaves the picture transparent, with a
  // warning). It runs once, on the thread that first reads the pixels.
  using PixelSource = std::function<Bitmap()>;
  // Makes the picture at another size (a renderer drawing it smaller); an
  // empty image when it cannot.
  using ScaledSource = std::function<Bitmap(int width, int height)>;
  static std::shared_ptr<Texture> CreateDeferred(int width, int height, PixelSource make, std::string name = {},
                                                 ScaledSource scaled = {});

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  // The pixels (made now if deferred).
  const Bitmap& bitmap() const;
  // Whether the pixels exist yet (false only for a deferred texture not used).
  bool resident() const { return resident_; }
  // A deferred picture whose pixels were never asked for, made afresh at
  // width x height (which it may round by a pixel); empty otherwise.
  Bitmap MakeScaled(int width, int height) const;
  // Drops the pixels of a deferred picture that nobody edited (a renderer
  // keeps its own copy); they are made again if read. False when it cannot.
  bool Purge() const;
  // A deferred picture whose source could not give its pixels yet (a
  // browser still decoding the file) has them made again when next read, at
  // a new version so that renderers take them anew. Nothing for a picture
  // made whole or edited.
  void Remake();
  // Lets Purge drop the pixels of a picture made whole (a rendered text):
  // `make` makes the same pixels again when they are next read.
  void SetRemake(PixelSource make) { make_ = std::move(make); }
  // Pictures that can be made ahead on a thread of their own (a window's
  // SVG pictures): Prefetch starts making the pixels a renderer will ask
  // for first, unless they are being made or were made and not yet used.
  // Nothing for other pictures.
  using Prefetcher = std::function<void()>;
  void SetPrefetcher(Prefetcher prefetch) { prefetch_ = std::move(prefetch); }
  void Prefetch() const {
    if (prefetch_) prefetch_();
  }

  // Pixels with x from the left and y from the top (the stored row order).
  Rgba8 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba8 pixel);
  Rgba8* Row(int y) { return const_cast<Bitmap&>(bitmap()).Row(y); }
  const Rgba8* Row(int y) const { return bitmap().Row(y); }
  // Call after writing pixels so that renderers upload them again.
  void MarkModified() { ++version_; }

  // A copy of the pixels (a new identity, version 0).
  std::shared_ptr<Texture> Clone(std::string name = {}) const;
  // Writes a PNG (desktop builds); false (and a warning in the log) on failure.
  bool SavePng(const std::filesystem::path& file) const;

  // Unique for the life of the process: renderers key their GPU copies by it.
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_ + remade_; }

private:
  Texture(Bitmap image, std::string name);
  Texture(int width, int height, PixelSource make, std::string name);
  void MakePixels() const;
  mutable Bitmap bitmap_;
  mutable bool resident_;
  mutable PixelSource make_;
  ScaledSource scaled_;
  Prefetcher prefetch_;
  int width_, height_;
  std::string name_;
  uint64_t id_;
  uint32_t version_ = 0;  // edits
  uint32_t remade_ = 0;   // pixels made again from the source (Remake)
};

}  // namespace engine
