// Quads drawn by our own triangle code against SDL's software renderer
// drawing the same: random corners (off the picture too, rectangles in any
// corner order, slivers, triangles with a doubled corner), clips, colours
// and tints, opaque and see-through fills, blended textures with every
// alpha, on pictures with and without alpha; every pixel must be SDL's.
#include "engine/render/SdlRenderer.h"
#include "engine/render/SoftwareTriangles.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kW = 97, kH = 71;

struct Canvas {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  explicit Canvas(uint32_t format) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  ~Canvas() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
};

class SameAsSdl : public ::testing::TestWithParam<uint32_t> {
protected:
  std::mt19937 rng{1234};
  float Coordinate(float lo, float hi, bool whole) {
    float v = std::uniform_real_distribution<float>(lo, hi)(rng);
    return whole ? std::round(v) : v;
  }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // A quad of one of several kinds, its corners in drawing order.
  void RandomQuad(SDL_Vertex v[4]) {
    const int kind = Int(0, 5);
    const bool whole = Int(0, 2) == 0;
    if (kind == 0) {  // an upright rectangle, corners in any order around it
      float x0 = Coordinate(-10, kW, whole), y0 = Coordinate(-10, kH, whole);
      float x1 = x0 + Coordinate(0, 60, whole), y1 = y0 + Coordinate(0, 50, whole);
      const SDL_FPoint c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      const int start = Int(0, 3), dir = Int(0, 1) ? 1 : 3;
      for (int i = 0; i < 4; ++i) v[i].position = c[(start + dir * i) % 4];
    } else if (kind == 1) {  // a triangle, its last corner doubled
      for (int i = 0; i < 3; ++i) v[i].position = {Coordinate(-20, kW + 20, whole), Coordinate(-20, kH + 20, whole)};
      v[3].position = v[2].position;
    } else if (kind == 2) {  // a long sliver across the picture
      const float x = Coordinate(-30, kW + 30, whole), y = Coordinate(-30, kH + 30, whole);
      const float dx = Coordinate(-120, 120, whole), dy = Coordinate(-120, 120, whole), t = Coordinate(0.5f, 3, false);
      v[0].position = {x, y};
      v[1].position = {x + dx, y + dy};
      v[2].position = {x + dx + t, y + dy + t};
      v[3].position = {x + t, y + t};
    } else {  // any four corners
      for (int i = 0; i < 4; ++i) v[i].position = {Coordinate(-40, kW + 40, whole), Coordinate(-40, kH + 40, whole)};
    }
  }
  void Fill(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x)
        row[x] = SDL_MapRGBA(s->format, uint8_t(Int(0, 255)), uint8_t(Int(0, 255)), uint8_t(Int(0, 255)),
                             uint8_t(Int(0, 255)));
    }
  }
  void SetClip(SDL_Renderer* a, SDL_Renderer* b, int kind, const SDL_Rect& clip) {
    for (SDL_Renderer* r : {a, b}) SDL_RenderSetClipRect(r, kind ? &clip : nullptr);
  }
  static size_t DifferingPixels(SDL_Surface* a, SDL_Surface* b) {
    size_t n = 0;
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x)
        n += std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch + x * 4,
                         static_cast<uint8_t*>(b->pixels) + y * b->pitch + x * 4, 4) != 0;
    return n;
  }
};

// Colours written over what is there (blend mode none), or blended in.
TEST_P(SameAsSdl, ColourFills) {
  for (SDL_BlendMode blend : {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND}) {
    Canvas sdl(GetParam()), ours(GetParam());
    ASSERT_TRUE(sdl.renderer && ours.renderer);
    Fill(sdl.surface);
    std::memcpy(ours.surface->pixels, sdl.surface->pixels, size_t(kH) * sdl.surface->pitch);
    for (SDL_Renderer* r : {sdl.renderer, ours.renderer}) SDL_SetRenderDrawBlendMode(r, blend);
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_Surface* scratch = nullptr;
    for (int round = 0; round < 3000; ++round) {
      SDL_Vertex v[4]{};
      RandomQuad(v);
      const uint8_t alpha = blend == SDL_BLENDMODE_NONE ? 255 : uint8_t(Int(0, 3) == 0 ? 255 : Int(0, 255));
      const SDL_Color c{uint8_t(Int(0, 255)), uint8_t(Int(0, 255)), uint8_t(Int(0, 255)), alpha};
      for (SDL_Vertex& p : v) p.color = c;
      SetClip(sdl.renderer, ours.renderer, Int(0, 1), {Int(-5, 60), Int(-5, 50), Int(0, 70), Int(0, 60)});
      SDL_RenderGeometry(sdl.renderer, nullptr, v, 4, kIndices, 6);
      SDL_RenderFlush(sdl.renderer);
      // A picture kept between calls, as the renderer keeps one, or none.
      ASSERT_TRUE(engine::SdlRenderer::DrawQuadsOn(ours.renderer, ours.surface, nullptr, v, 1,
                                                   round % 7 ? &scratch : nullptr));
      ASSERT_EQ(DifferingPixels(sdl.surface, ours.surface), 0u)
          << "blend " << blend << ", round " << round << ": " << v[0].position.x << "," << v[0].position.y << " "
          << v[1].position.x << "," << v[1].position.y << " " << v[2].position.x << "," << v[2].position.y << " "
          << v[3].position.x << "," << v[3].position.y;
    }
    if (scratch) SDL_FreeSurface(scratch);
  }
}

TEST_P(SameAsSdl, BlendedTextures) {
  Canvas sdl(GetParam()), ours(GetParam());
  ASSERT_TRUE(sdl.renderer && ours.renderer);
  Fill(sdl.surface);
  std::memcpy(ours.surface->pixels, sdl.surface->pixels, size_t(kH) * sdl.surface->pitch);
  // One picture of random texels, alpha 0 and 255 among them, on both;
  // its channels in the order pictures are loaded in (RGBA bytes) or in
  // another.
  const int tw = 37, th = 23;
  for (uint32_t textureFormat : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888}) {
    std::vector<uint32_t> texels(size_t(tw) * th);
    for (uint32_t& t : texels) {
      const int a = Int(0, 3) == 0 ? 0 : Int(0, 2) == 0 ? 255 : Int(0, 255);
      t = uint32_t(Int(0, 0xffffff)) | uint32_t(a) << 24;
    }
    SDL_Texture* textures[2];
    SDL_Renderer* renderers[2] = {sdl.renderer, ours.renderer};
    for (int i = 0; i < 2; ++i) {
      textures[i] = SDL_CreateTexture(renderers[i], textureFormat, SDL_TEXTUREACCESS_STREAMING, tw, th);
      ASSERT_TRUE(textures[i]);
      SDL_UpdateTexture(textures[i], nullptr, texels.data(), tw * 4);
      SDL_SetTextureBlendMode(textures[i], SDL_BLENDMODE_BLEND);
    }
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (int round = 0; round < 4000; ++round) {
      SDL_Vertex v[4]{};
      RandomQuad(v);
      const int tintKind = Int(0, 2);
      const SDL_Color c = tintKind == 0   ? SDL_Color{255, 255, 255, 255}
                          : tintKind == 1 ? SDL_Color{255, 255, 255, uint8_t(Int(0, 255))}
                                          : SDL_Color{uint8_t(Int(0, 255)), uint8_t(Int(0, 255)), uint8_t(Int(0, 255)),
                                                      uint8_t(Int(0, 255))};
      // Texture coordinates anywhere from 0 to 1, the shared corners' at 0
      // or 1 now and then. (A triangle whose corners all lie on the far edge
      // makes SDL read past the texture's last row or column.)
      for (int i = 0; i < 4; ++i) {
        const bool edge = (i == 0 || i == 2) && Int(0, 3) == 0;
        v[i].color = c;
        v[i].tex_coord = {edge ? float(Int(0, 1)) : Coordinate(0, 0.999f, false),
                          edge ? float(Int(0, 1)) : Coordinate(0, 0.999f, false)};
      }
      SetClip(sdl.renderer, ours.renderer, Int(0, 1), {Int(-5, 60), Int(-5, 50), Int(0, 70), Int(0, 60)});
      SDL_RenderGeometry(sdl.renderer, textures[0], v, 4, kIndices, 6);
      SDL_RenderFlush(sdl.renderer);
      ASSERT_TRUE(engine::SdlRenderer::DrawQuadsOn(ours.renderer, ours.surface, textures[1], v, 1));
      ASSERT_EQ(DifferingPixels(sdl.surface, ours.surface), 0u) << "round " << round;
    }
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  }
}

// The window's pixels (no alpha) and an off-screen picture's.
INSTANTIATE_TEST_SUITE_P(Formats, SameAsSdl, ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888));

}  // namespace
