// SdlRenderer: rectangles through SDL's copy calls, other quads
// through SDL_RenderGeometry, GPU copies of textures made lazily and
// refreshed by version, software target for headless runs.
#include "engine/render/SdlRenderer.h"

#include "engine/base/Log.h"
#include "engine/base/Portability.h"
#include "engine/render/SdlImage.h"
#include "engine/render/SoftwareTriangles.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine {

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height)
    : renderer_(renderer), target_(target), width_(width), height_(height) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
  if (seeThrough_) SDL_FreeSurface(seeThrough_);
  if (frameTexture_) SDL_DestroyTexture(frameTexture_);
  for (auto& [key, copy] : prescaled_)
    if (copy.texture) SDL_DestroyTexture(copy.texture);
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

std::unique_ptr<SdlRenderer> SdlRenderer::Wrap(SDL_Renderer* renderer, int width, int height, SDL_Surface* drawnOn) {
  if (!renderer) return nullptr;
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(renderer, nullptr, std::max(1, width), std::max(1, height)));
  r->drawnOn_ = drawnOn;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) w = r->width_, h = r->height_;
  r->SetOutputSize(w, h);
  r->inPlace_ = r->software_;
  r->prescale_ = r->software_;
  r->SetKeepFrame(true);
  return r;
}

void SdlRenderer::SetOutputSize(int pixelsWide, int pixelsHigh) {
  if (target_) return;  // the off-screen picture is the drawing area itself
  outWidth_ = std::max(1, pixelsWide);
  outHeight_ = std::max(1, pixelsHigh);
  scale_ = std::min(float(outWidth_) / float(width_), float(outHeight_) / float(height_));
  offsetX_ = std::floor(0.5f * (float(outWidth_) - scale_ * float(width_)));
  offsetY_ = std::floor(0.5f * (float(outHeight_) - scale_ * float(height_)));
  if (frameTexture_) SDL_DestroyTexture(frameTexture_);
  frameTexture_ = nullptr;
  frameKept_ = false;
}

Vec2 SdlRenderer::OutputToDevice(float x, float y) const {
  return {(x - offsetX_) / scale_, float(height_) - (y - offsetY_) / scale_};
}

void SdlRenderer::SetKeepFrame(bool on) {
  keepFrame_ = on;
  if (target_) inPlace_ = true;  // the off-screen picture stays as drawn
  if (!on && frameTexture_) {
    SDL_DestroyTexture(frameTexture_);
    frameTexture_ = nullptr;
  }
  frameKept_ = false;
  previous_.clear();
  previousSeen_.clear();
  previousByHash_.clear();
}

void SdlRenderer::ApplyClip() {
  if (target_) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  SDL_Rect clip{int(offsetX_), int(offsetY_), int(std::lround(scale_ * float(width_))),
                int(std::lround(scale_ * float(height_)))};
  SDL_RenderSetClipRect(renderer_, &clip);
}

void SdlRenderer::Clear(Color color) {
  Rgba8 c = ToRgba8(color);
  clearColor_ = c;
  // A kept frame is filled where it is drawn again, by the next Draw.
  if (keepFrame_) {
    clearPending_ = true;
    return;
  }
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
  DestroyGpuCopy(e);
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
  e.texture = source ? Upload(scaled ? scaled : source) : nullptr;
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

SDL_Texture* SdlRenderer::Upload(SDL_Surface* surface) {
  if (software_ && surface->format->Amask && surface->format->BytesPerPixel == 4) {
    const uint32_t format = surface->format->format;
    if (streamFormat_ != format) {
      // The format SDL picks for a texture made from such a surface.
      streamFormat_ = format;
      streamTextureFormat_ = 0;
      if (SDL_Surface* probe = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, format)) {
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, probe)) {
          SDL_QueryTexture(t, &streamTextureFormat_, nullptr, nullptr, nullptr);
          SDL_DestroyTexture(t);
        }
        SDL_FreeSurface(probe);
      }
    }
    if (streamTextureFormat_ == format) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
      if (t && SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch) == 0) return t;
      if (t) SDL_DestroyTexture(t);
    }
  }
  return SDL_CreateTextureFromSurface(renderer_, surface);
}

SDL_Surface* SdlRenderer::DrawnSurface() const {
  if (!software_ || SDL_GetRenderTarget(renderer_)) return nullptr;
  if (target_) return target_;
  if (drawnOn_) return drawnOn_;
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

namespace {

// The channels of a 32-bit format of 8-bit channels; false for any other.
bool LayoutOf(const SDL_PixelFormat* f, soft::Layout& out) {
  if (f->BytesPerPixel != 4 || f->Rloss || f->Gloss || f->Bloss || (f->Amask && f->Aloss)) return false;
  out = {f->Rshift, f->Gshift, f->Bshift, f->Amask ? int(f->Ashift) : -1};
  return true;
}

}  // namespace

bool SdlRenderer::DrawQuadsOn(SDL_Renderer* renderer, SDL_Surface* surface, SDL_Texture* texture,
                              const SDL_Vertex* vertices, int quads, SDL_Surface** scratch) {
  soft::Pixels dst;
  if (!surface || SDL_MUSTLOCK(surface) || !LayoutOf(surface->format, dst.layout)) return false;
  dst.pixels = static_cast<uint8_t*>(surface->pixels);
  dst.pitch = surface->pitch;
  dst.width = surface->w;
  dst.height = surface->h;
  soft::Texels src;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  if (texture) {
    Uint32 format = 0;
    int access = 0;
    if (SDL_QueryTexture(texture, &format, &access, &src.width, &src.height) != 0 || access != SDL_TEXTUREACCESS_STREAMING)
      return false;
    if (SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != SDL_BLENDMODE_BLEND) return false;
    SDL_PixelFormat* f = SDL_AllocFormat(format);
    const bool known = f && LayoutOf(f, src.layout) && src.layout.a >= 0;
    if (f) SDL_FreeFormat(f);
    if (!known) return false;
  } else if (SDL_GetRenderDrawBlendMode(renderer, &blend) != 0 ||
             (blend != SDL_BLENDMODE_NONE && blend != SDL_BLENDMODE_BLEND)) {
    return false;
  }
  // What SDL has queued is drawn first, and the clip it will draw within.
  SDL_RenderFlush(renderer);
  if (texture) {
    void* pixels = nullptr;
    if (SDL_LockTexture(texture, nullptr, &pixels, &src.pitch) != 0) return false;
    src.pixels = static_cast<const uint8_t*>(pixels);
    SDL_UnlockTexture(texture);  // SDL's software textures keep their pixels in place
  }
  soft::Box clip{0, 0, surface->w, surface->h};
  if (SDL_RenderIsClipEnabled(renderer)) {
    SDL_Rect r{};
    SDL_RenderGetClipRect(renderer, &r);
    clip = {r.x, r.y, r.w, r.h};
  }
  static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
  // Quads SDL draws its own way go to SDL, in order with the rest.
  auto bySdl = [&](const SDL_Vertex* v, const int* indices, int count) {
    SDL_RenderGeometry(renderer, texture, v, 4, indices, count);
    SDL_RenderFlush(renderer);
  };
  for (int q = 0; q < quads; ++q) {
    const SDL_Vertex* v = vertices + 4 * q;
    const float xs[4] = {v[0].position.x, v[1].position.x, v[2].position.x, v[3].position.x};
    const float ys[4] = {v[0].position.y, v[1].position.y, v[2].position.y, v[3].position.y};
    if (soft::SdlTakesForRectangle(xs, ys)) {
      bySdl(v, kQuad, 6);
      continue;
    }
    for (int t = 0; t < 2; ++t) {
      const int* k = kQuad + 3 * t;
      soft::Point d[3];
      bool drawn = soft::ToFixed(xs[k[0]], ys[k[0]], d[0]) && soft::ToFixed(xs[k[1]], ys[k[1]], d[1]) &&
                   soft::ToFixed(xs[k[2]], ys[k[2]], d[2]);
      const SDL_Color c = v[k[0]].color;
      if (drawn && !texture && blend == SDL_BLENDMODE_NONE) {
        soft::FillTriangle(dst, clip, d[0], d[1], d[2], SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
      } else if (drawn && !texture) {
        // As SDL blends a colour in: the triangle on a clear picture of its
        // box, in the target's format (with alpha), blitted by SDL.
        const soft::Box box = soft::ScannedBox(dst, clip, d[0], d[1], d[2]);
        if (box.w <= 0 || box.h <= 0) continue;
        const uint32_t format = surface->format->Amask ? surface->format->format : uint32_t(SDL_PIXELFORMAT_ARGB8888);
        // A picture kept from call to call is cleared where it is used
        // (SDL blits from a new one each time, its own blit map made anew).
        // One larger than kept is made for the triangle alone.
        constexpr int64_t kKeptPixels = 512 * 512;
        const bool keep = scratch && int64_t(box.w) * box.h <= kKeptPixels;
        SDL_Surface* own = keep ? *scratch : nullptr;
        if (own && (own->format->format != format || own->w < box.w || own->h < box.h)) {
          int w = std::max(own->w, box.w), h = std::max(own->h, box.h);
          if (int64_t(w) * h > kKeptPixels) w = box.w, h = box.h;
          SDL_FreeSurface(own);
          own = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        } else if (!own) {
          own = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, format);
        }
        if (keep) *scratch = own;
        soft::Pixels on;
        drawn = own && !SDL_MUSTLOCK(own) && LayoutOf(own->format, on.layout);
        if (drawn) {
          on.pixels = static_cast<uint8_t*>(own->pixels);
          on.pitch = own->pitch;
          on.width = own->w;
          on.height = own->h;
          for (int y = 0; y < box.h; ++y) std::memset(on.pixels + size_t(y) * size_t(on.pitch), 0, size_t(box.w) * 4);
          soft::FillTriangleOnBox(dst, clip, d[0], d[1], d[2], on, SDL_MapRGBA(own->format, c.r, c.g, c.b, c.a));
          SDL_SetSurfaceBlendMode(own, SDL_BLENDMODE_BLEND);
          // The target's clip is SDL's to set again before its next command.
          const SDL_Rect to{clip.x, clip.y, clip.w, clip.h};
          SDL_SetClipRect(surface, &to);
          SDL_Rect from{0, 0, box.w, box.h}, at{box.x, box.y, box.w, box.h};
          SDL_BlitSurface(own, &from, surface, &at);
        }
        if (own && !keep) SDL_FreeSurface(own);
      } else if (drawn) {
        soft::Point s[3];
        for (int i = 0; i < 3; ++i)
          s[i] = {int(v[k[i]].tex_coord.x * float(src.width)), int(v[k[i]].tex_coord.y * float(src.height))};
        const uint8_t tint[4] = {c.r, c.g, c.b, c.a};
        drawn = soft::BlendTriangle(dst, clip, src, s[0], s[1], s[2], d[0], d[1], d[2], tint);
      }
      if (!drawn) bySdl(v, k, 3);
    }
  }
  return true;
}

void SdlRenderer::DestroyGpuCopy(GpuEntry& e) {
  if (!e.texture) return;
  DropPrescaled(e.texture);
  SDL_DestroyTexture(e.texture);
  e.texture = nullptr;
}

size_t SdlRenderer::PrescaleHash::operator()(const PrescaleKey& k) const {
  size_t h = std::hash<const void*>()(k.source);
  for (int v : {k.x, k.y, k.w, k.h, k.outW, k.outH}) h = h * 1000003u ^ size_t(uint32_t(v));
  return h;
}

SDL_Texture* SdlRenderer::Prescaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h, bool& keep) {
  const PrescaleKey key{texture, src.x, src.y, src.w, src.h, w, h};
  if (auto it = prescaled_.find(key); it != prescaled_.end()) {
    PrescaledCopy& copy = it->second;
    if (copy.lastUsed != frame_) copy.lastUsed = frame_, ++copy.frames;
    keep = true;
    return copy.texture;
  }
  Uint32 format = 0;
  if (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
  SDL_Texture* out = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!out) return nullptr;
  // SDL scales a blended copy by stretching it onto a picture of the drawn
  // size (in the picture's format, unblended) and blending that in, where
  // no clip cuts it; this is the same stretch.
  SDL_Texture* drawingOn = SDL_GetRenderTarget(renderer_);
  SDL_Rect clip{};
  const bool clipped = SDL_RenderIsClipEnabled(renderer_);
  SDL_RenderGetClipRect(renderer_, &clip);
  bool made = SDL_SetRenderTarget(renderer_, out) == 0;
  if (made) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    made = SDL_RenderCopy(renderer_, texture, &src, nullptr) == 0;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  SDL_SetRenderTarget(renderer_, drawingOn);
  SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  if (!made) {
    SDL_DestroyTexture(out);
    return nullptr;
  }
  SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  keep = prescaledBytes_ + bytes <= kPrescaledBytes;
  if (keep) {
    prescaled_.emplace(key, PrescaledCopy{out, bytes, frame_, 1});
    prescaledBytes_ += bytes;
  }
  return out;
}

void SdlRenderer::DropPrescaled(SDL_Texture* source) {
  if (prescaled_.empty()) return;
  for (auto it = prescaled_.begin(); it != prescaled_.end();) {
    if (it->first.source != source) {
      ++it;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    prescaledBytes_ -= it->second.bytes;
    it = prescaled_.erase(it);
  }
}

void SdlRenderer::Flush(SDL_Texture* texture) {
  if (vertices_.empty()) return;
  // Opaque colour alone is written as it is: SDL's blending would fill a
  // picture of each triangle's box and blend that in, for the same pixels.
  const bool write = !texture && batchOpaque_;
  if (write) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // SDL's software renderer tests every pixel of each triangle's bounding
  // box; the same pixels are drawn a row's run at a time.
  if (!DrawQuadsOn(renderer_, DrawnSurface(), texture, vertices_.data(), int(vertices_.size() / 4), &seeThrough_))
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
  if (write) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
  // A window's software renderer would scale an upright copy anew each
  // time: it is drawn from its scaled copy, made once.
  if (prescale_ && angle == 0 && flip == SDL_FLIP_NONE && (src.w != int(dst.w) || src.h != int(dst.h)) &&
      dst.w >= 1 && dst.h >= 1) {
    bool kept = false;
    if (SDL_Texture* scaled = Prescaled(texture, src, int(dst.w), int(dst.h), kept)) {
      const SDL_Rect to{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
      SDL_SetTextureColorMod(scaled, item.color.r, item.color.g, item.color.b);
      SDL_SetTextureAlphaMod(scaled, item.color.a);
      SDL_RenderCopy(renderer_, scaled, nullptr, &to);
      if (!kept) SDL_DestroyTexture(scaled);  // no room to keep it
      ++lastDrawCalls_;
      return true;
    }
  }
  SDL_SetTextureColorMod(texture, item.color.r, item.color.g, item.color.b);
  SDL_SetTextureAlphaMod(texture, item.color.a);
  SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  ++lastDrawCalls_;
  return true;
}

bool SdlRenderer::NearlyUpright(const DrawItem& item, DrawItem& upright) {
  constexpr float kSlack = 1.0f / 64;  // device pixels
  const DrawVertex* v = item.v;
  if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  if (std::fabs(v[0].y - v[1].y) > kSlack || std::fabs(v[2].y - v[3].y) > kSlack || std::fabs(v[0].x - v[3].x) > kSlack ||
      std::fabs(v[1].x - v[2].x) > kSlack)
    return false;
  const float left = 0.5f * (v[0].x + v[3].x), right = 0.5f * (v[1].x + v[2].x);
  const float bottom = 0.5f * (v[0].y + v[1].y), top = 0.5f * (v[2].y + v[3].y);
  if (!(right > left && top > bottom)) return false;
  upright = item;
  upright.v[0].x = upright.v[3].x = left;
  upright.v[1].x = upright.v[2].x = right;
  upright.v[0].y = upright.v[1].y = bottom;
  upright.v[2].y = upright.v[3].y = top;
  return true;
}

bool SdlRenderer::UprightInOrder(const DrawItem& item) {
  const DrawVertex* v = item.v;
  // Corners in order lower-left, lower-right, upper-right, upper-left.
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[3].x || v[1].x != v[2].x) return false;
  if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  return v[1].x > v[0].x && v[2].y > v[1].y;
}

bool SdlRenderer::CopyUpright(const DrawItem& item, SDL_Texture* texture) {
  const DrawVertex* v = item.v;
  if (!UprightInOrder(item)) return false;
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
  clearPending_ = false;
  const auto& items = list.items();
  if (keepFrame_ && !inPlace_) {
    // The frame is kept in a texture of the window's size, drawn on and
    // then copied to the window.
    if (!frameTexture_) {
      frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outWidth_, outHeight_);
      if (frameTexture_) SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
      frameKept_ = false;
    }
    if (frameTexture_ && SDL_SetRenderTarget(renderer_, frameTexture_) == 0) {
      ApplyClip();
      DrawChanges(items);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
      ApplyClip();
      ++lastDrawCalls_;
      return;
    }
    frameKept_ = false;  // no texture to keep it in: the whole frame, every frame
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderClear(renderer_);
  }
  ApplyClip();
  if (keepFrame_ && inPlace_) {
    DrawChanges(items);
    return;
  }
  lastRedrawnShare_ = 1;
  DrawItems(items, nullptr);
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

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
uint64_t Bits(float f) { return port::BitCast<uint32_t>(f); }

uint64_t HashOf(const DrawItem& item, uint64_t texture, uint32_t version) {
  uint64_t h = Mix(uint64_t(item.kind), uint64_t(item.color.r) | uint64_t(item.color.g) << 8 |
                                            uint64_t(item.color.b) << 16 | uint64_t(item.color.a) << 24);
  if (item.kind == DrawItem::Kind::Clear) {
    const Rect& r = item.viewport;
    return Mix(Mix(h, Bits(r.x) | Bits(r.y) << 32), Bits(r.width) | Bits(r.height) << 32);
  }
  h = Mix(Mix(h, texture), version);
  for (const DrawVertex& v : item.v) h = Mix(Mix(h, Bits(v.x) | Bits(v.y) << 32), Bits(v.u) | Bits(v.v) << 32);
  return h;
}

}  // namespace

SdlRenderer::PixelBox SdlRenderer::BoxOf(const DrawItem& item) const {
  // Output pixels: what SDL fills for an item lies within a pixel or two of
  // its corners (it cuts positions to whole pixels, turns copies about
  // their centres).
  constexpr int kMargin = 3;
  float x0, x1, y0, y1;
  if (item.kind == DrawItem::Kind::Clear) {
    const Rect& vp = item.viewport;
    x0 = X(vp.x), x1 = X(vp.xMax()), y0 = Y(vp.yMax()), y1 = Y(vp.y);
  } else {
    x0 = x1 = X(item.v[0].x), y0 = y1 = Y(item.v[0].y);
    for (int i = 1; i < 4; ++i) {
      const float x = X(item.v[i].x), y = Y(item.v[i].y);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  // The drawing area, as the clip cuts it.
  const float ax0 = target_ ? 0 : offsetX_, ay0 = target_ ? 0 : offsetY_;
  const float ax1 = ax0 + (target_ ? float(width_) : std::round(scale_ * float(width_)));
  const float ay1 = ay0 + (target_ ? float(height_) : std::round(scale_ * float(height_)));
  PixelBox b;
  // SDL's software renderer scales a copy within what the clip leaves of it
  // (and takes an upright textured rectangle handed to it as geometry for a
  // copy): drawn again within another clip, its pixels may shift. A window's
  // upright pictures in the usual corner order are copied from a scaled copy
  // of their own, whatever the clip.
  if (item.kind == DrawItem::Kind::Quad && item.texture && software_ && !(prescale_ && UprightInOrder(item))) {
    float xs[2] = {X(item.v[0].x), 0}, ys[2] = {Y(item.v[0].y), 0};
    int nx = 1, ny = 1;
    bool upright = true;
    for (int i = 1; i < 4 && upright; ++i) {
      const float x = X(item.v[i].x), y = Y(item.v[i].y);
      if (x != xs[0] && (nx == 2 ? x != xs[1] : (xs[nx++] = x, false))) upright = false;
      if (y != ys[0] && (ny == 2 ? y != ys[1] : (ys[ny++] = y, false))) upright = false;
    }
    b.clipped = upright;
  }
  if (!(x1 >= ax0 - kMargin && x0 <= ax1 + kMargin && y1 >= ay0 - kMargin && y0 <= ay1 + kMargin)) return b;  // NaN too
  b.x0 = int(std::max(ax0, std::floor(x0) - kMargin));
  b.y0 = int(std::max(ay0, std::floor(y0) - kMargin));
  b.x1 = int(std::min(ax1, std::ceil(x1) + kMargin + 1));
  b.y1 = int(std::min(ay1, std::ceil(y1) + kMargin + 1));
  return b;
}

// Draws the frame again where its list differs from the last one's. Items
// are matched in order (each to the first like item after the last match),
// so that where no unmatched item reaches, the same items cover each pixel
// in the same order as before: its colour is the same. Where an unmatched
// item, new or gone, reaches, the tiles are cleared and drawn again with
// every item that reaches them.
void SdlRenderer::DrawChanges(const std::vector<DrawItem>& items) {
  constexpr int kTile = 32;                 // output pixels
  constexpr float kWholeFrameShare = 0.6f;  // of the tiles: more than this, the whole frame is drawn
  const int areaW = target_ ? width_ : outWidth_, areaH = target_ ? height_ : outHeight_;
  const int tilesW = (areaW + kTile - 1) / kTile, tilesH = (areaH + kTile - 1) / kTile;
  const size_t n = items.size();
  seen_.resize(n);
  uint64_t lastId = 0;
  for (size_t i = 0; i < n; ++i) {
    const DrawItem& item = items[i];
    const uint64_t id = item.texture ? item.texture->id() : 0;
    const uint32_t version = item.texture ? item.texture->version() : 0;
    seen_[i] = {id, version, HashOf(item, id, version), BoxOf(item)};
    // The copies of pictures still on the screen stay, drawn again or not.
    if (id && id != lastId)
      if (auto it = gpu_.find(id); it != gpu_.end()) it->second.lastUsed = frame_;
    lastId = id;
  }

  bool whole = !frameKept_ || !(keptClear_ == clearColor_);
  dirtyTiles_.assign(size_t(tilesW) * size_t(tilesH), 0);
  size_t dirty = 0;
  auto mark = [&](const PixelBox& b) {
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return;
    for (int ty = b.y0 / kTile; ty <= (b.y1 - 1) / kTile && ty < tilesH; ++ty)
      for (int tx = b.x0 / kTile; tx <= (b.x1 - 1) / kTile && tx < tilesW; ++tx) {
        uint8_t& t = dirtyTiles_[size_t(ty) * size_t(tilesW) + size_t(tx)];
        dirty += t == 0;
        t = 1;
      }
  };
  if (!whole) {
    matched_.assign(previous_.size(), 0);
    uint32_t next = 0;  // matches come after the last one
    for (size_t i = 0; i < n; ++i) {
      const Seen& s = seen_[i];
      auto it = std::lower_bound(previousByHash_.begin(), previousByHash_.end(), std::pair{s.hash, next});
      bool found = false;
      for (; it != previousByHash_.end() && it->first == s.hash; ++it) {
        const Seen& p = previousSeen_[it->second];
        if (p.texture == s.texture && p.version == s.version && SameItem(items[i], previous_[it->second])) {
          found = true;
          break;
        }
      }
      if (found) {
        matched_[it->second] = 1;
        next = it->second + 1;
      } else {
        mark(s.box);
      }
    }
    for (size_t j = 0; j < previous_.size(); ++j)
      if (!matched_[j]) mark(previousSeen_[j].box);
    whole = float(dirty) > kWholeFrameShare * float(dirtyTiles_.size());
    // What SDL scales within the clip is drawn again only whole.
    for (size_t i = 0; i < n && !whole && dirty > 0; ++i) {
      const PixelBox& b = seen_[i].box;
      if (!b.clipped || b.x1 <= b.x0 || b.y1 <= b.y0) continue;
      for (int ty = b.y0 / kTile; ty <= (b.y1 - 1) / kTile && ty < tilesH && !whole; ++ty)
        for (int tx = b.x0 / kTile; tx <= (b.x1 - 1) / kTile && tx < tilesW; ++tx)
          if (dirtyTiles_[size_t(ty) * size_t(tilesW) + size_t(tx)]) {
            whole = true;
            break;
          }
    }
  }

  if (whole) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderClear(renderer_);
    DrawItems(items, nullptr);
    lastRedrawnShare_ = 1;
  } else {
    // Rectangles of dirty tiles: runs along each row, grown downwards while
    // the next row has the same run.
    size_t redrawn = 0;
    for (int ty = 0; ty < tilesH; ++ty)
      for (int tx = 0; tx < tilesW;) {
        if (dirtyTiles_[size_t(ty) * size_t(tilesW) + size_t(tx)] != 1) {
          ++tx;
          continue;
        }
        int run = 0;
        while (tx + run < tilesW && dirtyTiles_[size_t(ty) * size_t(tilesW) + size_t(tx + run)] == 1) ++run;
        int rows = 1;
        auto sameRun = [&](int y) {
          for (int k = 0; k < run; ++k)
            if (dirtyTiles_[size_t(y) * size_t(tilesW) + size_t(tx + k)] != 1) return false;
          return (tx == 0 || dirtyTiles_[size_t(y) * size_t(tilesW) + size_t(tx - 1)] != 1) &&
                 (tx + run == tilesW || dirtyTiles_[size_t(y) * size_t(tilesW) + size_t(tx + run)] != 1);
        };
        while (ty + rows < tilesH && sameRun(ty + rows)) ++rows;
        for (int y = ty; y < ty + rows; ++y)
          for (int k = 0; k < run; ++k) dirtyTiles_[size_t(y) * size_t(tilesW) + size_t(tx + k)] = 2;
        const SDL_Rect r{tx * kTile, ty * kTile, std::min(run * kTile, areaW - tx * kTile),
                         std::min(rows * kTile, areaH - ty * kTile)};
        redrawn += size_t(r.w) * size_t(r.h);
        only_.clear();
        for (size_t i = 0; i < n; ++i) {
          const PixelBox& b = seen_[i].box;
          if (b.x0 < r.x + r.w && b.x1 > r.x && b.y0 < r.y + r.h && b.y1 > r.y) only_.push_back(uint32_t(i));
        }
        SDL_RenderSetClipRect(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
        SDL_RenderFillRect(renderer_, &r);
        DrawItems(items, &only_);
        tx += run;
      }
    ApplyClip();
    lastRedrawnShare_ = float(redrawn) / (float(areaW) * float(areaH));
  }

  frameKept_ = true;
  keptClear_ = clearColor_;
  previous_.assign(items.begin(), items.end());
  previousSeen_.swap(seen_);
  previousByHash_.resize(n);
  for (size_t i = 0; i < n; ++i) previousByHash_[i] = {previousSeen_[i].hash, uint32_t(i)};
  std::sort(previousByHash_.begin(), previousByHash_.end());
}

void SdlRenderer::DrawItems(const std::vector<DrawItem>& items, const std::vector<uint32_t>* only) {
  const Texture* current = nullptr;
  SDL_Texture* currentSdl = nullptr;
  bool open = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const size_t count = only ? only->size() : items.size();
  for (size_t k = 0; k < count; ++k) {
    const DrawItem& item = items[only ? (*only)[k] : k];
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
    // A cut-out facing the camera is upright but for rounding: a window
    // copies it as the upright picture it is (SDL would turn it by a
    // ten-thousandth of a degree, through pictures of its own, for a
    // frame's worth of CPU).
    DrawItem upright;
    if (!target_ && currentSdl && NearlyUpright(item, upright) && CopyUpright(upright, currentSdl)) continue;
    if (!target_ && currentSdl && CopyRotated(item, currentSdl)) continue;
    if (!current) {
      const bool opaque = item.color.a == 255;
      if (!vertices_.empty() && opaque != batchOpaque_) Flush(nullptr);
      batchOpaque_ = opaque;
    }
    const int base = int(vertices_.size());
    const SDL_Color c{item.color.r, item.color.g, item.color.b, item.color.a};
    for (const DrawVertex& v : item.v) vertices_.push_back(SDL_Vertex{{X(v.x), Y(v.y)}, c, {v.u, v.v}});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (open) Flush(currentSdl);
}

void SdlRenderer::Present() {
  if (clearPending_) Draw(DrawList{});  // cleared and not drawn on since
  if (!target_) SDL_RenderPresent(renderer_);
}

void SdlRenderer::EndFrame() {
  ++frame_;
  // The copies of textures that are gone can never be drawn again.
  for (auto it = gpu_.begin(); it != gpu_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    DestroyGpuCopy(it->second);
    it = gpu_.erase(it);
  }
  // Scaled copies go when not drawn for kKeepFrames; one drawn in a single
  // frame (a picture growing or shrinking) goes the frame after.
  for (auto it = prescaled_.begin(); it != prescaled_.end();) {
    const PrescaledCopy& c = it->second;
    const long idle = frame_ - c.lastUsed;
    if (idle > kKeepFrames || (c.frames == 1 && idle > 1)) {
      SDL_DestroyTexture(c.texture);
      prescaledBytes_ -= c.bytes;
      it = prescaled_.erase(it);
    } else {
      ++it;
    }
  }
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
      DestroyGpuCopy(e);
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
    DestroyGpuCopy(it->second);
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
    DestroyGpuCopy(e);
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
    DestroyGpuCopy(it->second);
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
