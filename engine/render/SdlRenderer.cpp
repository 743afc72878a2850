// SdlRenderer: rectangles through SDL's copy calls, other quads
// through SDL_RenderGeometry, GPU copies of textures made lazily and
// refreshed by version, software target for headless runs.
#include "engine/render/SdlRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/SdlImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height)
    : renderer_(renderer), target_(target), width_(width), height_(height) {}

SdlRenderer::~SdlRenderer() {
  if (layer_) SDL_DestroyTexture(layer_);
  for (auto& [id, entry] : gpu_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (target_) {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);
  }
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateSoftware(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!target) {
    Log::Error(std::string("render: cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
               " picture: " + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  if (!r) {
    Log::Error(std::string("render: cannot make a software renderer: ") + SDL_GetError());
    SDL_FreeSurface(target);
    return nullptr;
  }
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(r, target, width, height));
}

std::unique_ptr<Renderer> CreateOffscreenRenderer(int width, int height) {
  return SdlRenderer::CreateSoftware(width, height);
}

std::unique_ptr<SdlRenderer> SdlRenderer::Wrap(SDL_Renderer* renderer, int width, int height) {
  if (!renderer) return nullptr;
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(renderer, nullptr, std::max(1, width), std::max(1, height)));
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) w = r->width_, h = r->height_;
  r->SetOutputSize(w, h);
  r->SetLayerCache(true);
  return r;
}

void SdlRenderer::SetOutputSize(int pixelsWide, int pixelsHigh) {
  if (target_) return;  // the off-screen picture is the drawing area itself
  outWidth_ = std::max(1, pixelsWide);
  outHeight_ = std::max(1, pixelsHigh);
  scale_ = std::min(float(outWidth_) / float(width_), float(outHeight_) / float(height_));
  offsetX_ = std::floor(0.5f * (float(outWidth_) - scale_ * float(width_)));
  offsetY_ = std::floor(0.5f * (float(outHeight_) - scale_ * float(height_)));
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  cachedItems_ = 0;
}

Vec2 SdlRenderer::OutputToDevice(float x, float y) const {
  return {(x - offsetX_) / scale_, float(height_) - (y - offsetY_) / scale_};
}

void SdlRenderer::SetLayerCache(bool on) {
  layerCache_ = on;
  if (!on && layer_) {
    SDL_DestroyTexture(layer_);
    layer_ = nullptr;
  }
  cachedItems_ = 0;
  previous_.clear();
  previousTextures_.clear();
}

void SdlRenderer::ApplyClip() {
  if (target_) return;
  SDL_Rect clip{int(offsetX_), int(offsetY_), int(std::lround(scale_ * float(width_))),
                int(std::lround(scale_ * float(height_)))};
  SDL_RenderSetClipRect(renderer_, &clip);
}

void SdlRenderer::Clear(Color color) {
  Rgba8 c = ToRgba8(color);
  clearColor_ = c;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

SDL_Texture* SdlRenderer::GpuTexture(const Texture* texture) {
  GpuEntry& e = gpu_[texture->id()];
  e.lastUsed = frame_;
  // A window smaller than the drawing area gets its pictures at the size
  // they are drawn: less to upload and keep, and copies close to 1:1.
  const float scale = !target_ && scale_ < 0.999f ? scale_ : 1.0f;
  if (e.texture && e.version == texture->version() && e.scale == scale) return e.texture;
  if (e.texture) SDL_DestroyTexture(e.texture);
  const int sw = std::max(1, int(std::lround(texture->width() * scale)));
  const int sh = std::max(1, int(std::lround(texture->height() * scale)));
  // A picture nobody has read yet is made at the drawn size directly.
  Bitmap made;
  if (scale < 1 && !texture->resident()) made = texture->MakeScaled(sw, sh);
  const bool madeForUs = !made.empty();
  SDL_Surface* source = SurfaceOver(madeForUs ? made : texture->bitmap());
  SDL_Surface* scaled = nullptr;
  if (source && !madeForUs && scale < 1 && sw < texture->width() && sh < texture->height()) {
    scaled = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, source->format->format);
    if (scaled && SDL_SoftStretchLinear(source, nullptr, scaled, nullptr) != 0) {
      SDL_FreeSurface(scaled);
      scaled = nullptr;
    }
  }
  e.texture = source ? SDL_CreateTextureFromSurface(renderer_, scaled ? scaled : source) : nullptr;
  const SDL_Surface* uploaded = scaled ? scaled : source;
  e.bytes = e.texture ? size_t(uploaded->w) * size_t(uploaded->h) * 4 : 0;
  if (scaled) SDL_FreeSurface(scaled);
  if (source) SDL_FreeSurface(source);
  e.version = texture->version();
  e.scale = scale;
  e.purged.reset();
  e.source = texture->weak_from_this();
  // A window keeps its smaller copy; the full-size pixels of a picture that
  // can be made again are not needed meanwhile.
  if (e.texture && (madeForUs || (scale < 1 && texture->Purge()))) e.purged = texture->weak_from_this();
  if (!e.texture) {
    Log::Warning("render: cannot upload " + texture->name() + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
  return e.texture;
}

void SdlRenderer::Flush(SDL_Texture* texture) {
  if (vertices_.empty()) return;
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
  ++lastDrawCalls_;
  vertices_.clear();
  indices_.clear();
}

// Copies the item's texture region into dst (screen pixels, y down), turned
// by angle degrees clockwise about its centre.
bool SdlRenderer::CopyRect(const DrawItem& item, SDL_Texture* texture, const SDL_FRect& dst, double angle, int flip) {
  const DrawVertex* v = item.v;
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  float u0 = std::min(v[0].u, v[1].u), u1 = std::max(v[0].u, v[1].u);
  float t0 = std::min(v[0].v, v[3].v), t1 = std::max(v[0].v, v[3].v);
  SDL_Rect src{int(std::lround(u0 * tw)), int(std::lround(t0 * th)), int(std::lround((u1 - u0) * tw)),
               int(std::lround((t1 - t0) * th))};
  if (src.w <= 0 || src.h <= 0) return false;
  if (!vertices_.empty()) Flush(texture);
  if (v[0].u > v[1].u) flip |= SDL_FLIP_HORIZONTAL;
  if (v[0].v < v[3].v) flip |= SDL_FLIP_VERTICAL;  // texture v runs down, screen y up
  SDL_SetTextureColorMod(texture, item.color.r, item.color.g, item.color.b);
  SDL_SetTextureAlphaMod(texture, item.color.a);
  SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  ++lastDrawCalls_;
  return true;
}

bool SdlRenderer::CopyUpright(const DrawItem& item, SDL_Texture* texture) {
  const DrawVertex* v = item.v;
  // Corners in order lower-left, lower-right, upper-right, upper-left.
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[3].x || v[1].x != v[2].x) return false;
  if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  if (v[1].x <= v[0].x || v[2].y <= v[1].y) return false;
  if (target_) {
    // Off screen, small quads stay batched; large ones are copied because
    // SDL's software geometry leaves a seam along their diagonal.
    constexpr float kMinArea = 256.0f * 256.0f;  // pixels
    if ((v[1].x - v[0].x) * (v[2].y - v[1].y) < kMinArea) return false;
  }
  if (!target_) {
    // Each edge on the whole pixel nearest to it, as geometry fills the
    // pixels whose centres it covers: SDL would cut the position and the
    // size down apart, leaving a gap or an overlap a pixel wide where the
    // tiles of a scaled panel meet.
    const float left = std::round(X(v[0].x)), right = std::round(X(v[1].x));
    const float top = std::round(Y(v[3].y)), bottom = std::round(Y(v[0].y));
    if (right <= left || bottom <= top) return false;
    return CopyRect(item, texture, SDL_FRect{left, top, right - left, bottom - top}, 0, SDL_FLIP_NONE);
  }
  SDL_FRect dst{X(v[0].x), Y(v[3].y), scale_ * (v[1].x - v[0].x), scale_ * (v[3].y - v[0].y)};
  return CopyRect(item, texture, dst, 0, SDL_FLIP_NONE);
}

bool SdlRenderer::CopyRotated(const DrawItem& item, SDL_Texture* texture) {
  const DrawVertex* v = item.v;
  if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  // Screen corners, y down: e runs along the picture's bottom edge, f up its left edge.
  const float px[4] = {X(v[0].x), X(v[1].x), X(v[2].x), X(v[3].x)};
  const float py[4] = {Y(v[0].y), Y(v[1].y), Y(v[2].y), Y(v[3].y)};
  const float ex = px[1] - px[0], ey = py[1] - py[0], fx = px[3] - px[0], fy = py[3] - py[0];
  const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
  if (w < 1 || h < 1) return false;
  constexpr float kSquare = 1e-3f;  // cosine between the sides: a rectangle, not a parallelogram
  constexpr float kClosed = 0.05f;  // pixels: the fourth corner where the other three put it
  if (std::fabs(ex * fx + ey * fy) > kSquare * w * h) return false;
  if (std::fabs(px[2] - (px[1] + fx)) > kClosed || std::fabs(py[2] - (py[1] + fy)) > kClosed) return false;
  if (ex * fy - ey * fx >= 0) return false;  // mirrored: left to geometry
  const float cx = 0.5f * (px[0] + px[2]), cy = 0.5f * (py[0] + py[2]);
  SDL_FRect dst{cx - 0.5f * w, cy - 0.5f * h, w, h};
  const double angle = std::atan2(double(ey), double(ex)) * 180.0 / 3.14159265358979323846;
  return CopyRect(item, texture, dst, angle, SDL_FLIP_NONE);
}

void SdlRenderer::Draw(const DrawList& list) {
  lastDrawCalls_ = 0;
  ApplyClip();
  const auto& items = list.items();
  const size_t begin = layerCache_ ? DrawCachedLayer(items) : 0;
  lastCachedItems_ = begin;
  DrawRange(items, begin, items.size());
}

namespace {
bool SameItem(const DrawItem& a, const DrawItem& b) {
  if (a.kind != b.kind || !(a.color == b.color)) return false;
  if (a.kind == DrawItem::Kind::Clear)
    return a.viewport.x == b.viewport.x && a.viewport.y == b.viewport.y && a.viewport.width == b.viewport.width &&
           a.viewport.height == b.viewport.height;
  for (int i = 0; i < 4; ++i)
    if (a.v[i].x != b.v[i].x || a.v[i].y != b.v[i].y || a.v[i].u != b.v[i].u || a.v[i].v != b.v[i].v) return false;
  return true;
}
}  // namespace

// Finds how much of the list is as it was last frame. When the cached layer
// still matches, the frame starts from it; a prefix that has stood still
// for a few frames becomes the new layer. Returns the items already drawn.
size_t SdlRenderer::DrawCachedLayer(const std::vector<DrawItem>& items) {
  constexpr int kStableFrames = 3;       // a prefix this many frames old is worth a layer
  constexpr size_t kMinItems = 2;        // fewer are cheaper to draw than to copy
  size_t prefix = 0;
  const size_t n = std::min(items.size(), previous_.size());
  while (prefix < n) {
    const DrawItem& item = items[prefix];
    const Seen& seen = previousTextures_[prefix];
    const uint64_t id = item.texture ? item.texture->id() : 0;
    const uint32_t version = item.texture ? item.texture->version() : 0;
    if (id != seen.texture || version != seen.version || !SameItem(item, previous_[prefix])) break;
    ++prefix;
  }
  stableFrames_ = prefix == lastPrefix_ ? stableFrames_ + 1 : 0;
  lastPrefix_ = prefix;
  previous_.assign(items.begin(), items.end());
  previousTextures_.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    previousTextures_[i] = {items[i].texture ? items[i].texture->id() : 0,
                            items[i].texture ? items[i].texture->version() : 0};

  if (cachedItems_ > prefix || !(cachedClear_ == clearColor_)) cachedItems_ = 0;  // the layer is out of date
  const bool grow = prefix > cachedItems_ && stableFrames_ >= kStableFrames;
  if (grow && prefix >= kMinItems) {
    const int w = target_ ? width_ : outWidth_, h = target_ ? height_ : outHeight_;
    if (!layer_) {
      layer_ = SDL_CreateTexture(renderer_, target_ ? target_->format->format : Uint32(SDL_PIXELFORMAT_ARGB8888),
                                 SDL_TEXTUREACCESS_TARGET, w, h);
      if (layer_) SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
    }
    if (layer_ && SDL_SetRenderTarget(renderer_, layer_) == 0) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
      SDL_RenderClear(renderer_);
      ApplyClip();
      DrawRange(items, 0, prefix);
      SDL_SetRenderTarget(renderer_, nullptr);
      ApplyClip();
      cachedItems_ = prefix;
      cachedClear_ = clearColor_;
    } else {
      cachedItems_ = 0;
    }
  }
  if (cachedItems_ == 0 || !layer_) return 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
  ApplyClip();
  ++lastDrawCalls_;
  return cachedItems_;
}

void SdlRenderer::DrawRange(const std::vector<DrawItem>& items, size_t begin, size_t end) {
  const Texture* current = nullptr;
  SDL_Texture* currentSdl = nullptr;
  bool open = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (size_t i = begin; i < end; ++i) {
    const DrawItem& item = items[i];
    if (item.kind == DrawItem::Kind::Clear) {
      if (open) Flush(currentSdl);
      open = false;
      const Rect& vp = item.viewport;
      SDL_Rect r{int(std::lround(X(vp.x))), int(std::lround(Y(vp.yMax()))), int(std::lround(scale_ * vp.width)),
                 int(std::lround(scale_ * vp.height))};
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b, item.color.a);
      SDL_RenderFillRect(renderer_, &r);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      ++lastDrawCalls_;
      continue;
    }
    if (!open || item.texture != current) {
      if (open) Flush(currentSdl);
      current = item.texture;
      currentSdl = current ? GpuTexture(current) : nullptr;
      open = true;
      if (current && !currentSdl) {  // upload failed: skip its quads
        open = false;
        continue;
      }
    }
    if (currentSdl && CopyUpright(item, currentSdl)) continue;
    if (!target_ && currentSdl && CopyRotated(item, currentSdl)) continue;
    const int base = int(vertices_.size());
    const SDL_Color c{item.color.r, item.color.g, item.color.b, item.color.a};
    for (const DrawVertex& v : item.v) vertices_.push_back(SDL_Vertex{{X(v.x), Y(v.y)}, c, {v.u, v.v}});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (open) Flush(currentSdl);
}

void SdlRenderer::Present() {
  if (!target_) SDL_RenderPresent(renderer_);
}

void SdlRenderer::EndFrame() {
  ++frame_;
  // The copies of textures that are gone can never be drawn again.
  std::erase_if(gpu_, [](auto& kv) {
    if (!kv.second.source.expired()) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
  if (frame_ % 60 != 0) return;
  // Copies not drawn for kKeepFrames go, but for those of pictures whose own
  // pixels were dropped (they would have to be made again): these stay while
  // all the copies fit in kKeptBytes, the longest unused going first.
  size_t bytes = 0;
  std::vector<std::pair<long, uint64_t>> remade;  // (last used, id) of purged copies past their time
  for (auto it = gpu_.begin(); it != gpu_.end();) {
    GpuEntry& e = it->second;
    const bool stale = frame_ - e.lastUsed > kKeepFrames;
    if (stale && e.purged.expired()) {
      if (e.texture) SDL_DestroyTexture(e.texture);
      it = gpu_.erase(it);
      continue;
    }
    bytes += e.bytes;
    if (stale) remade.emplace_back(e.lastUsed, it->first);
    ++it;
  }
  if (bytes <= kKeptBytes) return;
  std::sort(remade.begin(), remade.end());
  for (const auto& [lastUsed, id] : remade) {
    if (bytes <= kKeptBytes) break;
    auto it = gpu_.find(id);
    bytes -= it->second.bytes;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    gpu_.erase(it);
  }
}

void SdlRenderer::DropUndrawn(size_t keptBytes) {
  std::vector<std::pair<long, uint64_t>> remade;  // (last used, id) of purged copies not drawn
  for (auto it = gpu_.begin(); it != gpu_.end();) {
    GpuEntry& e = it->second;
    if (e.lastUsed >= frame_ - 1) {
      ++it;
      continue;
    }
    if (!e.purged.expired()) {
      remade.emplace_back(e.lastUsed, it->first);
      ++it;
      continue;
    }
    if (e.texture) SDL_DestroyTexture(e.texture);
    it = gpu_.erase(it);
  }
  std::sort(remade.begin(), remade.end(), std::greater<>());  // the latest drawn first
  size_t kept = 0;
  for (const auto& [lastUsed, id] : remade) {
    auto it = gpu_.find(id);
    if (kept + it->second.bytes <= keptBytes) {
      kept += it->second.bytes;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    gpu_.erase(it);
  }
}

std::shared_ptr<Texture> SdlRenderer::ReadPixels() const {
  if (target_) {
    auto out = Texture::Create(width_, height_, "screen");
    if (!out) return nullptr;
    SDL_Surface* s = SurfaceOver(out->bitmap());
    if (!s) return nullptr;
    SDL_SetSurfaceBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(target_, nullptr, s, nullptr);
    SDL_FreeSurface(s);
    out->MarkModified();
    return out;
  }
  // A window: the drawing area as shown, at the window's pixel size.
  SDL_Rect area{int(offsetX_), int(offsetY_), std::max(1, int(std::lround(scale_ * float(width_)))),
                std::max(1, int(std::lround(scale_ * float(height_))))};
  auto out = Texture::Create(area.w, area.h, "screen");
  if (!out) return nullptr;
  SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, out->Row(0), area.w * 4);
  out->MarkModified();
  return out;
}

Rgba8 SdlRenderer::ReadPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const int row = height_ - 1 - y;
  if (target_) {
    Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(target_->pixels) + size_t(row) * target_->pitch)[x];
    Rgba8 out;
    SDL_GetRGBA(p, target_->format, &out.r, &out.g, &out.b, &out.a);
    return out;
  }
  Rgba8 out;
  SDL_Rect r{int(X(float(x) + 0.5f)), int(Y(float(y) + 0.5f)), 1, 1};
  SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, &out, 4);
  return out;
}

}  // namespace engine
