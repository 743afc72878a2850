// The software renderer drawing draw lists: placement (origin bottom-left),
// textures, tints, clears, texture refresh and PNG output.
#include "engine/render/SdlRenderer.h"

#include "engine/render/TextureCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {
using engine::DrawItem;
using engine::DrawList;
using engine::SdlRenderer;
using engine::Rgba8;
using engine::Texture;

void Quad(DrawList& list, const Texture* tex, Rgba8 color, float x0, float y0, float x1, float y1) {
  DrawItem& q = list.AddQuad(tex, color);
  q.v[0] = {x0, y0, 0, 1};
  q.v[1] = {x1, y0, 1, 1};
  q.v[2] = {x1, y1, 1, 0};
  q.v[3] = {x0, y1, 0, 0};
}

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};

class SoftwareRenderer : public ::testing::Test {
protected:
  std::unique_ptr<SdlRenderer> r = SdlRenderer::CreateSoftware(64, 48);
};

TEST_F(SoftwareRenderer, QuadsLandInScreenPixelsWithTheOriginBottomLeft) {
  ASSERT_TRUE(r);
  DrawList list;
  Quad(list, nullptr, kRed, 10, 5, 30, 15);
  r->Clear(engine::Color::Black());
  r->Draw(list);
  EXPECT_EQ(r->ReadPixel(20, 10), kRed);
  EXPECT_EQ(r->ReadPixel(20, 30), kBlack);
  EXPECT_EQ(r->ReadPixel(5, 10), kBlack);
  // Stored rows run from the top: the quad sits in the lower rows.
  auto pixels = r->ReadPixels();
  EXPECT_EQ(pixels->GetPixel(20, 47 - 10), kRed);
  EXPECT_EQ(pixels->GetPixel(20, 10), kBlack);
}

TEST_F(SoftwareRenderer, TexturesAreSampledAndTintedByTheVertexColour) {
  // Left half red, right half green. (SDL's software sampler maps texture
  // coordinates 0..1 onto texel 0..width-1, so the seam sits a little right
  // of the middle; the samples below stay clear of it.)
  auto tex = Texture::Create(64, 1);
  for (int x = 0; x < 64; ++x) tex->SetPixel(x, 0, x < 32 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 255, 0, 255});
  DrawList list;
  Quad(list, tex.get(), {255, 255, 255, 255}, 0, 0, 64, 24);
  Quad(list, tex.get(), {128, 128, 128, 255}, 0, 24, 64, 48);
  r->Clear(engine::Color::Black());
  r->Draw(list);
  EXPECT_EQ(r->ReadPixel(10, 10), kRed);
  EXPECT_EQ(r->ReadPixel(54, 10), (Rgba8{0, 255, 0, 255}));
  Rgba8 dim = r->ReadPixel(10, 36);
  EXPECT_NEAR(dim.r, 128, 2);
  EXPECT_EQ(dim.g, 0);
  EXPECT_EQ(r->lastDrawCalls(), 1) << "quads of one texture go in one batch";
}

TEST_F(SoftwareRenderer, TranslucentQuadsBlendOverWhatIsBelow) {
  DrawList list;
  Quad(list, nullptr, kRed, 0, 0, 64, 48);
  Quad(list, nullptr, {0, 0, 255, 128}, 0, 0, 64, 48);
  r->Draw(list);
  Rgba8 p = r->ReadPixel(30, 30);
  EXPECT_NEAR(p.r, 127, 3);
  EXPECT_NEAR(p.b, 128, 3);
}

TEST_F(SoftwareRenderer, ClearsFillOnlyTheirViewport) {
  DrawList list;
  list.AddClear(engine::Color(0, 0, 1, 1), {0, 0, 32, 48});
  r->Clear(engine::Color::Black());
  r->Draw(list);
  EXPECT_EQ(r->ReadPixel(10, 10), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(r->ReadPixel(50, 10), kBlack);
}

TEST_F(SoftwareRenderer, ChangedPixelsAreUploadedAgain) {
  auto tex = Texture::Create(1, 1);
  tex->SetPixel(0, 0, kRed);
  DrawList list;
  Quad(list, tex.get(), {255, 255, 255, 255}, 0, 0, 64, 48);
  r->Draw(list);
  EXPECT_EQ(r->ReadPixel(5, 5), kRed);
  tex->SetPixel(0, 0, {0, 255, 0, 255});
  r->Draw(list);
  EXPECT_EQ(r->ReadPixel(5, 5), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(r->gpuTextureCount(), 1u);
}

TEST_F(SoftwareRenderer, CopiesOfTexturesThatAreGoneGoAtTheEndOfTheFrame) {
  // A label whose size is animated makes a texture a frame; each copy must
  // not wait the kKeepFrames of a picture that may be drawn again.
  auto kept = Texture::Create(4, 4);
  for (int frame = 0; frame < 5; ++frame) {
    auto label = Texture::Create(8 + frame, 8);
    DrawList list;
    Quad(list, kept.get(), kRed, 0, 0, 10, 10);
    Quad(list, label.get(), kRed, 20, 0, 40, 10);
    r->Draw(list);
    EXPECT_EQ(r->gpuTextureCount(), 2u);
    label.reset();
    r->EndFrame();
    EXPECT_EQ(r->gpuTextureCount(), 1u) << "frame " << frame;
  }
}

TEST_F(SoftwareRenderer, ScreenshotIsAnOpaquePngOfTheFrame) {
  DrawList list;
  Quad(list, nullptr, kRed, 0, 0, 32, 48);
  r->Clear(engine::Color::Clear());
  r->Draw(list);
  auto file = std::filesystem::temp_directory_path() / ("pondra-shot-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(r->SaveScreenshot(file));
  auto loaded = engine::LoadTexture(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width(), 64);
  EXPECT_EQ(loaded->height(), 48);
  EXPECT_EQ(loaded->GetPixel(10, 10), kRed);
  EXPECT_EQ(loaded->GetPixel(50, 10), kBlack);
  EXPECT_FALSE(r->SaveScreenshot("/nonexistent-dir/x.png"));
}

}  // namespace

namespace {

// A frame of a small scene on a 256 x 192 screen: a background, two
// overlapping half-transparent textured tiles and a small quad on top.
struct Scene {
  float topX = 4;            // the small quad's left edge
  bool tileMoved = false;    // the lower tile a little to the right
  bool swapped = false;      // the two tiles drawn the other way round
  bool topGone = false;      // no small quad
  bool turnedTile = false;   // a tile whose corners start top-right, by the small quad
};
DrawList SceneFrame(const Texture* tile, const Scene& s) {
  DrawList list;
  list.AddClear(engine::Color(0.2f, 0.4f, 0.3f, 1), engine::Rect{0, 0, 256, 192});
  Quad(list, nullptr, Rgba8{240, 230, 200, 255}, 8, 8, 248, 184);
  auto lower = [&] { Quad(list, tile, Rgba8{255, 255, 255, 160}, s.tileMoved ? 48 : 32, 32, 128, 128); };
  auto upper = [&] { Quad(list, tile, Rgba8{90, 160, 255, 200}, 96, 80, 200, 160); };
  if (s.swapped) upper(), lower();
  else lower(), upper();
  if (s.turnedTile) {
    DrawItem& q = list.AddQuad(tile, Rgba8{255, 255, 255, 230});
    q.v[0] = {40, 30, 1, 0};
    q.v[1] = {40, 4, 1, 1};
    q.v[2] = {2, 4, 0, 1};
    q.v[3] = {2, 30, 0, 0};
  }
  if (!s.topGone) Quad(list, nullptr, Rgba8{200, 20, 20, 200}, s.topX, 10, s.topX + 6, 16);
  return list;
}

// SDL's software renderer over a picture, wrapped as a window's renderer.
struct SoftwareWindow {
  SoftwareWindow(int width, int height, bool keepFrame) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (sdl) renderer = SdlRenderer::Wrap(sdl, width, height, surface);
    if (renderer) renderer->SetKeepFrame(keepFrame);
  }
  ~SoftwareWindow() {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
};

// A window renderer that keeps its frame draws again only where the list
// changed, and every frame it draws is the one drawn whole: an item that
// moves, one below others that moves, a picture edited, two items that
// change places in the order, an item that goes, and a picture that SDL
// would scale within the clip (drawn again whole).
TEST(KeptFrame, DrawsOnlyWhatChangedAndTheFrameIsTheWholeFrame) {
  auto tile = Texture::Create(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile->SetPixel(x, y, Rgba8{uint8_t(30 * x), uint8_t(30 * y), 128, uint8_t(100 + 15 * x)});
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SoftwareWindow kept(256, 192, true), whole(256, 192, false);
  ASSERT_TRUE(kept.renderer && whole.renderer);
  struct Step {
    const char* what;
    Scene scene;
    bool editTile = false;
    float mostRedrawn;  // share of the screen
  };
  const Step steps[] = {
      {"first frame", {}, false, 1},
      {"the same again", {}, false, 0},
      {"the top quad moves", {10}, false, 0.2f},
      {"and again", {16}, false, 0.2f},
      {"the lower tile moves", {16, true}, false, 0.6f},
      {"the tile's picture changes", {16, true}, true, 1},
      {"the tiles change places", {16, true, true}, false, 0.6f},
      {"the top quad goes", {16, true, true, true}, false, 0.2f},
      {"a turned tile comes", {16, true, true, true, true}, false, 1},
      {"the top quad comes back by it", {20, true, true, false, true}, false, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.editTile) tile->SetPixel(1, 1, Rgba8{255, 255, 0, 255});
    const DrawList list = SceneFrame(tile.get(), step.scene);
    for (auto* r : {kept.renderer.get(), whole.renderer.get()}) {
      r->Clear(engine::Color::Black());
      r->Draw(list);
      r->EndFrame();
    }
    EXPECT_LE(kept.renderer->lastRedrawnShare(), step.mostRedrawn);
    if (step.mostRedrawn > 0) {
      EXPECT_GT(kept.renderer->lastRedrawnShare(), 0) << "the change was drawn";
    }
    const auto* a = static_cast<const uint32_t*>(kept.surface->pixels);
    const auto* b = static_cast<const uint32_t*>(whole.surface->pixels);
    for (int i = 0; i < 256 * 192; ++i) ASSERT_EQ(a[i], b[i]) << "at " << i % 256 << "," << i / 256;
  }
  EXPECT_EQ(kept.renderer->lastRedrawnShare(), 1) << "what SDL scales within the clip is drawn again whole";
}

}  // namespace

namespace {

// A window renderer on SDL's software renderer draws what SDL would draw
// for the same copy: scaled copies made once and reused, opaque colour
// written without blending.
TEST(SoftwareWindowRenderer, DrawsThePixelsOfSdlsOwnCalls) {
  constexpr int kW = 120, kH = 90;
  auto picture = Texture::Create(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      picture->SetPixel(x, y, Rgba8{uint8_t(7 * x), uint8_t(11 * y), uint8_t(255 - 5 * x), uint8_t(40 + 5 * (x + y))});
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  auto surfaceOf = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 30, 90, 60, 255));
    return s;
  };
  SDL_Surface* ours = surfaceOf();
  SDL_Surface* theirs = surfaceOf();
  SDL_Renderer* oursSdl = SDL_CreateSoftwareRenderer(ours);
  SDL_Renderer* theirsSdl = SDL_CreateSoftwareRenderer(theirs);
  ASSERT_TRUE(oursSdl && theirsSdl);
  {
    auto window = SdlRenderer::Wrap(oursSdl, kW, kH, ours);
    window->SetKeepFrame(false);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture->Row(0), 37, 23, 32, 37 * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(theirsSdl, source);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (int frame = 0; frame < 3; ++frame) {
      DrawList list;
      Quad(list, nullptr, Rgba8{200, 120, 40, 255}, 5, 5, 60, 40);     // opaque colour
      Quad(list, nullptr, Rgba8{20, 120, 240, 128}, 30, 20, 90, 70);   // see-through colour
      Quad(list, picture.get(), Rgba8{255, 230, 200, 210}, 10, 30, 61, 61);  // scaled up
      Quad(list, picture.get(), Rgba8{255, 255, 255, 255}, 70, 10, 95, 25);  // scaled down
      window->Draw(list);
      // The same through SDL alone: geometry for colour, copies for pictures.
      auto fill = [&](Rgba8 c, float x0, float y0, float x1, float y1) {
        const SDL_Color sc{c.r, c.g, c.b, c.a};
        const SDL_Vertex v[4] = {{{x0, kH - y0}, sc, {0, 1}}, {{x1, kH - y0}, sc, {1, 1}}, {{x1, kH - y1}, sc, {1, 0}},
                                 {{x0, kH - y1}, sc, {0, 0}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_SetRenderDrawBlendMode(theirsSdl, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(theirsSdl, nullptr, v, 4, idx, 6);
      };
      auto copy = [&](Rgba8 c, int x0, int y0, int x1, int y1) {
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        const SDL_Rect to{x0, kH - y1, x1 - x0, y1 - y0};
        SDL_RenderCopy(theirsSdl, texture, nullptr, &to);
      };
      fill({200, 120, 40, 255}, 5, 5, 60, 40);
      fill({20, 120, 240, 128}, 30, 20, 90, 70);
      copy({255, 230, 200, 210}, 10, 30, 61, 61);
      copy({255, 255, 255, 255}, 70, 10, 95, 25);
      const auto* a = static_cast<const uint32_t*>(ours->pixels);
      const auto* b = static_cast<const uint32_t*>(theirs->pixels);
      for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << frame << " at " << i % kW << "," << i / kW;
    }
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(source);
  }
  SDL_DestroyRenderer(oursSdl);
  SDL_DestroyRenderer(theirsSdl);
  SDL_FreeSurface(ours);
  SDL_FreeSurface(theirs);
}

}  // namespace
