// The software renderer drawing draw lists: placement (origin bottom-left),
// textures, tints, clears, texture refresh and PNG output.
#include "engine/render/SdlRenderer.h"

#include "engine/render/TextureCache.h"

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

// A frame of a small scene: a background, a half-transparent textured tile
// and a moving quad on top; `moved` shifts the tile, a change low in the list.
DrawList LayeredFrame(const Texture* tile, float topX, bool moved) {
  DrawList list;
  list.AddClear(engine::Color(0.2f, 0.4f, 0.3f, 1), engine::Rect{0, 0, 64, 48});
  Quad(list, nullptr, Rgba8{240, 230, 200, 255}, 2, 2, 62, 46);
  Quad(list, tile, Rgba8{255, 255, 255, 160}, moved ? 12 : 8, 8, moved ? 36 : 32, 32);
  Quad(list, tile, Rgba8{90, 160, 255, 255}, 30, 20, 50, 40);
  Quad(list, nullptr, Rgba8{200, 20, 20, 200}, topX, 10, topX + 6, 16);
  return list;
}

TEST(LayerCache, FramesStartedFromTheCachedLayerHaveTheSamePixels) {
  auto tile = Texture::Create(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile->SetPixel(x, y, Rgba8{uint8_t(30 * x), uint8_t(30 * y), 128, uint8_t(100 + 15 * x)});
  auto cached = SdlRenderer::CreateSoftware(64, 48);
  auto plain = SdlRenderer::CreateSoftware(64, 48);
  cached->SetLayerCache(true);
  size_t maxCached = 0;
  for (int frame = 0; frame < 12; ++frame) {
    // The top quad moves every frame; at frame 8 the tile below it moves once.
    DrawList list = LayeredFrame(tile.get(), 4.0f + frame * 3, frame >= 8);
    if (frame == 10) tile->SetPixel(1, 1, Rgba8{255, 255, 0, 255});  // a texture edit is a change too
    for (auto* r : {cached.get(), plain.get()}) {
      r->Clear(engine::Color::Black());
      r->Draw(list);
    }
    maxCached = std::max(maxCached, cached->lastCachedItems());
    if (frame == 8) {
      EXPECT_EQ(cached->lastCachedItems(), 0u) << "a change below the layer drops it";
    }
    auto a = cached->ReadPixels(), b = plain->ReadPixels();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(a->GetPixel(x, y), b->GetPixel(x, y)) << "frame " << frame << " at " << x << "," << y;
  }
  EXPECT_EQ(maxCached, 4u) << "the four items under the moving quad were kept as a layer";
}

}  // namespace
