// Renderer on SDL_Renderer: rectangles through SDL's copy calls, other quads
// through SDL_RenderGeometry, GPU copies of textures made lazily and
// refreshed by version, software target for headless runs.
#include "engine/render/Renderer.h"

#include "engine/base/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>

namespace engine {

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height)
    : renderer_(renderer), target_(target), width_(width), height_(height) {}

Renderer::~Renderer() {
  for (auto& [id, entry] : gpu_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (target_) {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);
  }
}

std::unique_ptr<Renderer> Renderer::CreateSoftware(int width, int height) {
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
  return std::unique_ptr<Renderer>(new Renderer(r, target, width, height));
}

std::unique_ptr<Renderer> Renderer::Wrap(SDL_Renderer* renderer, int width, int height) {
  if (!renderer) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(renderer, nullptr, std::max(1, width), std::max(1, height)));
}

void Renderer::Clear(Color color) {
  Rgba8 c = ToRgba8(color);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

SDL_Texture* Renderer::GpuTexture(const Texture* texture) {
  GpuEntry& e = gpu_[texture->id()];
  e.lastUsed = frame_;
  if (e.texture && e.version == texture->version()) return e.texture;
  if (e.texture) SDL_DestroyTexture(e.texture);
  e.texture = SDL_CreateTextureFromSurface(renderer_, texture->surface());
  e.version = texture->version();
  if (!e.texture) {
    Log::Warning("render: cannot upload " + texture->name() + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
  return e.texture;
}

void Renderer::Flush(SDL_Texture* texture) {
  if (vertices_.empty()) return;
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
  ++lastDrawCalls_;
  vertices_.clear();
  indices_.clear();
}

// Copies the item's texture region into dst (screen pixels, y down), turned
// by angle degrees clockwise about its centre.
bool Renderer::CopyRect(const DrawItem& item, SDL_Texture* texture, const SDL_FRect& dst, double angle, int flip) {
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

bool Renderer::CopyUpright(const DrawItem& item, SDL_Texture* texture, float screenHeight) {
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
  SDL_FRect dst{v[0].x, screenHeight - v[3].y, v[1].x - v[0].x, v[3].y - v[0].y};
  return CopyRect(item, texture, dst, 0, SDL_FLIP_NONE);
}

bool Renderer::CopyRotated(const DrawItem& item, SDL_Texture* texture, float screenHeight) {
  const DrawVertex* v = item.v;
  if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v) return false;
  // Screen corners, y down: e runs along the picture's bottom edge, f up its left edge.
  const float px[4] = {v[0].x, v[1].x, v[2].x, v[3].x};
  const float py[4] = {screenHeight - v[0].y, screenHeight - v[1].y, screenHeight - v[2].y, screenHeight - v[3].y};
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

void Renderer::Draw(const DrawList& list) {
  lastDrawCalls_ = 0;
  const float h = float(height_);
  const Texture* current = nullptr;
  SDL_Texture* currentSdl = nullptr;
  bool open = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (const DrawItem& item : list.items()) {
    if (item.kind == DrawItem::Kind::Clear) {
      if (open) Flush(currentSdl);
      open = false;
      const Rect& vp = item.viewport;
      SDL_Rect r{int(std::lround(vp.x)), int(std::lround(h - vp.yMax())), int(std::lround(vp.width)),
                 int(std::lround(vp.height))};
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
    if (currentSdl && CopyUpright(item, currentSdl, h)) continue;
    if (!target_ && currentSdl && CopyRotated(item, currentSdl, h)) continue;
    const int base = int(vertices_.size());
    const SDL_Color c{item.color.r, item.color.g, item.color.b, item.color.a};
    for (const DrawVertex& v : item.v) vertices_.push_back(SDL_Vertex{{v.x, h - v.y}, c, {v.u, v.v}});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  if (open) Flush(currentSdl);
}

void Renderer::Present() {
  if (!target_) SDL_RenderPresent(renderer_);
}

void Renderer::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  std::erase_if(gpu_, [&](auto& kv) {
    if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
}

std::shared_ptr<Texture> Renderer::ReadPixels() const {
  auto out = Texture::Create(width_, height_, "screen");
  if (!out) return nullptr;
  if (target_) {
    SDL_Surface* s = out->surface();
    SDL_SetSurfaceBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(target_, nullptr, s, nullptr);
  } else {
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->surface()->pixels, out->surface()->pitch);
  }
  out->MarkModified();
  return out;
}

Rgba8 Renderer::ReadPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const int row = height_ - 1 - y;
  if (target_) {
    Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(target_->pixels) + size_t(row) * target_->pitch)[x];
    Rgba8 out;
    SDL_GetRGBA(p, target_->format, &out.r, &out.g, &out.b, &out.a);
    return out;
  }
  Rgba8 out;
  SDL_Rect r{x, row, 1, 1};
  SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, &out, 4);
  return out;
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file) const {
  auto pixels = ReadPixels();
  if (!pixels) {
    Log::Warning("render: cannot read the frame for " + file.string());
    return false;
  }
  // The screen is opaque: write it so, whatever alpha the clears left.
  for (int y = 0; y < pixels->height(); ++y) {
    Rgba8* row = pixels->Row(y);
    for (int x = 0; x < pixels->width(); ++x) row[x].a = 255;
  }
  return pixels->SavePng(file);
}

}  // namespace engine
