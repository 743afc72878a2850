// A figure's pictures are made once per world and size, and each only when
// it is first drawn; the drawn part is known without drawing.
#include "game/scenes/MatchingSets.h"

#include "engine/base/Assets.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/TextureCache.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace Kavuri::Pondra;

namespace {

class FigureArtTest : public ::testing::Test {
protected:
  // Declared before the reference below, which is bound from it, as members are initialised in
  // order. Each test gets its own world and so starts with no pictures made.
  testing_support::TestWorld tw{testing_support::WithSourceTree({.useDataDir = false})};
  engine::World& world = tw.world();
};

TEST_F(FigureArtTest, ASecondLoadSharesThePicturesAndNothingIsDrawnBeforeUse) {
  // Same figure and size but a different last argument: the textures must be the same objects,
  // compared by pointer, while the sprites around them differ in pixels per unit.
  auto first = matching_scene::LoadFigureArt(world, 9, 96, 2.0f);
  auto again = matching_scene::LoadFigureArt(world, 9, 96, 1.5f);
  ASSERT_TRUE(first.figure && first.plain && first.silhouette && first.emboss);
  EXPECT_EQ(first.figure->texture(), again.figure->texture());
  EXPECT_EQ(first.emboss->texture(), again.emboss->texture());
  // This has to come before anything reads a pixel, since GetPixel makes the picture. Asking for
  // the texture or its name does not.
  for (auto* s : {&first.plain, &first.figure, &first.silhouette, &first.emboss})
    EXPECT_FALSE((*s)->texture()->resident()) << (*s)->texture()->name();
  EXPECT_NE(first.plain->pixelsPerUnit(), again.plain->pixelsPerUnit()) << "sprites follow the set's piece size";
  auto other = matching_scene::LoadFigureArt(world, 9, 128, 2.0f);
  EXPECT_NE(other.plain->texture(), first.plain->texture()) << "another size is another picture";
}

TEST_F(FigureArtTest, DeferredPicturesEqualThePicturesMadeAtOnce) {
  auto art = matching_scene::LoadFigureArt(world, 5, 80, 2.0f);
  auto plain = engine::LoadTexture(world.assets().Find("figures/5.svg"), 80, 80);
  ASSERT_TRUE(plain);
  // Mirrors each row in place: at 80 pixels wide, column 10 swaps with column 69. It must happen
  // before the shadow is added, or the shadow's sideways offset would be mirrored too.
  for (int y = 0; y < plain->height(); ++y) std::reverse(plain->Row(y), plain->Row(y) + plain->width());
  // Constants of the figure art at 80 pixels.
  engine::DropShadowStyle shadow;
  shadow.offsetX = shadow.offsetY = 2;
  shadow.blurRadius = 2;
  shadow.opacity = 0.38f;
  auto expected = engine::MakeDropShadow(*plain, shadow);
  const engine::Texture& made = *art.figure->texture();
  ASSERT_EQ(made.width(), expected->width());
  ASSERT_EQ(made.height(), expected->height());
  for (int y = 0; y < made.height(); ++y)
    for (int x = 0; x < made.width(); ++x) ASSERT_EQ(made.GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
  // The plain picture is mirrored like the figure but has no shadow, so it is compared with the
  // source from before the shadow step.
  EXPECT_EQ(art.plain->texture()->GetPixel(10, 40), plain->GetPixel(10, 40));
}

TEST_F(FigureArtTest, AMissingFigureGivesNoPictures) {
  // There is no picture for figure 99. The load still returns, with empty sprites, so callers must
  // test them before use.
  auto art = matching_scene::LoadFigureArt(world, 99, 64, 2.0f);
  EXPECT_FALSE(art.figure);
  EXPECT_FALSE(art.plain);
}

TEST_F(FigureArtTest, APurgeDropsEveryMadePictureAndTheyComeBackTheSame) {
  auto art = matching_scene::LoadFigureArt(world, 5, 80, 2.0f);
  // These references are kept across the purge: it drops the pixels, not the texture objects.
  const engine::Texture& figure = *art.figure->texture();
  const engine::Texture& silhouette = *art.silhouette->texture();
  // Reading a pixel makes both pictures, so the purge has something to drop, and keeps values to
  // compare with afterwards.
  const engine::Rgba8 shadowed = figure.GetPixel(40, 40), dark = silhouette.GetPixel(40, 40);
  // The result is in bytes: 80 x 80 pixels of 4 bytes are 25600, and two such pictures 51200,
  // which the purge must exceed.
  EXPECT_GT(matching_scene::PurgeFigurePixels(world), size_t(80 * 80 * 4 * 2));
  for (auto* s : {&art.plain, &art.figure, &art.silhouette, &art.emboss})
    EXPECT_FALSE((*s)->texture()->resident()) << (*s)->texture()->name();
  // Nothing is left to free the second time, which also shows that the checks above did not bring
  // any picture back.
  EXPECT_EQ(matching_scene::PurgeFigurePixels(world), 0u);
  // Reading through the old references makes the pixels again, and they must match those from
  // before the purge.
  EXPECT_EQ(figure.GetPixel(40, 40), shadowed);
  EXPECT_EQ(silhouette.GetPixel(40, 40), dark);
}

}  // namespace

