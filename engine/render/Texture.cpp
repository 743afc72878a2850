// Texture: RGBA8 pixels in memory, with a process-unique id and a version
// bumped on every change.
#include "engine/render/Texture.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine {
namespace {
// Holds each picture's pixels in one bitmap that is either given at construction or filled by the
// source function when bitmap() first needs it. Purge and Remake empty it again, and the next read
// runs the same source. Both refuse once the edit count is above zero, because the source could
// not reproduce the edits. No lock guards this state; only the id counter is atomic.
std::atomic<uint64_t> nextTextureId{1};
}  // namespace

// The size is read from bitmap_, not from the moved-from image, which relies on bitmap_ being
// declared before width_ and height_.
Texture::Texture(Bitmap image, std::string name)
    : bitmap_(std::move(image)), resident_(true), width_(bitmap_.width), height_(bitmap_.height), name_(std::move(name)),
      id_(nextTextureId++) {}

Texture::Texture(int width, int height, PixelSource make, std::string name)
    : resident_(false), make_(std::move(make)), width_(std::max(width, 1)), height_(std::max(height, 1)),
      name_(std::move(name)), id_(nextTextureId++) {}

Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::CreateDeferred(int width, int height, PixelSource make, std::string name,
                                                 ScaledSource scaled) {
  std::shared_ptr<Texture> t(new Texture(width, height, std::move(make), std::move(name)));
  t->scaled_ = std::move(scaled);
  return t;
}

Bitmap Texture::MakeScaled(int width, int height) const {
  // Once the full pixels exist this gives nothing; after a Purge it works again.
  if (resident_ || !scaled_ || width <= 0 || height <= 0) return {};
  Bitmap made = scaled_(width, height);
  if (made.empty()) return {};
  return made;
}

const Bitmap& Texture::bitmap() const {
  if (!resident_) MakePixels();
  return bitmap_;
}

bool Texture::Purge() const {
  if (!resident_ || !make_ || version_ != 0) return false;
  bitmap_ = Bitmap();
  resident_ = false;
  return true;
}

void Texture::Remake() {
  if (!make_ || version_ != 0) return;
  bitmap_ = Bitmap();
  resident_ = false;
  // Counted apart from edits: two remakes give version() 2 while version_ stays 0, so Purge still
  // works.
  ++remade_;
}

void Texture::MakePixels() const {
  const PixelSource& make = make_;  // kept: the pixels may be dropped and made again
  Bitmap made = make ? make() : Bitmap();
  if (!made.empty() && (made.width != width_ || made.height != height_)) {
    Log::Warning("render: " + name_ + " came out " + std::to_string(made.width) + "x" + std::to_string(made.height) +
                 ", not " + std::to_string(width_) + "x" + std::to_string(height_));
    // width_ and height_ never change, so pixels of another size would break row and bounds
    // arithmetic.
    made = Bitmap();
  }
  if (made.empty()) {
    if (make) Log::Warning("render: cannot make the pixels of " + name_);
    made = Bitmap(width_, height_);
  }
  bitmap_ = std::move(made);
  resident_ = true;
}

std::shared_ptr<Texture> Texture::FromBitmap(Bitmap image, std::string name) {
  if (image.empty()) return nullptr;
  return std::shared_ptr<Texture>(new Texture(std::move(image), std::move(name)));
}

std::shared_ptr<Texture> Texture::Create(int width, int height, std::string name) {
  return FromBitmap(Bitmap(std::max(width, 1), std::max(height, 1)), std::move(name));
}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white = [] {
    auto t = Create(1, 1, "white");
    t->SetPixel(0, 0, {255, 255, 255, 255});
    return t;
  }();
  return white;
}

Rgba8 Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return Row(y)[x];
}

void Texture::SetPixel(int x, int y, Rgba8 pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Row makes deferred pixels first, so the edit lands on the real picture.
  Row(y)[x] = pixel;
  ++version_;
}

std::shared_ptr<Texture> Texture::Clone(std::string name) const {
  // The copy gets no source, so Purge refuses it unless SetRemake supplies one.
  return FromBitmap(bitmap(), name.empty() ? name_ : std::move(name));
}

}  // namespace engine
