// Picture loading: PNG, SVG rasterised at a size, failures as values.
#include "engine/render/TextureCache.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A picture folder for each test, named with the process id so that test programs running at once
// do not share one. bar.svg is 10 by 20 with a red upper and a blue lower half, and the sizes
// expected below follow from that 1:2 shape.
class PictureFiles : public ::testing::Test {
protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pondra-pics-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the test body reads it.
    std::ofstream(dir / "bar.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20">)"
                                      R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
                                      R"(<rect x="0" y="10" width="10" height="10" fill="#0000ff"/></svg>)";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PictureFiles, SvgIsRasterisedAtTheAskedSizeKeepingItsAspect) {
  std::string error;
  // A height of 0 leaves it to the picture's aspect: 50 wide gives 50 * 20 / 10 = 100 high.
  auto tex = engine::LoadTexture(dir / "bar.svg", 50, 0, &error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->width(), 50);
  EXPECT_EQ(tex->height(), 100);
  // Rows count from the top, so row 25 is in the red half (rows 0 to 49) and row 75 in the blue
  // one.
  EXPECT_EQ(tex->GetPixel(25, 25), (engine::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(tex->GetPixel(25, 75), (engine::Rgba8{0, 0, 255, 255}));
}

TEST_F(PictureFiles, PngRoundTripsAndTheCacheSharesLoads) {
  auto tex = engine::Texture::Create(3, 2);
  // The last texel of a 3 by 2 picture: swapped axes or a flipped row order would put it
  // elsewhere.
  tex->SetPixel(2, 1, {1, 2, 3, 255});
  ASSERT_TRUE(tex->SavePng(dir / "p.png"));
  engine::TextureCache cache;
  auto a = cache.Load((dir / "p.png").string());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetPixel(2, 1), (engine::Rgba8{1, 2, 3, 255}));
  EXPECT_EQ(cache.Load((dir / "p.png").string()).get(), a.get());
  // At 100 pixels to the world unit, a picture 80 pixels high is 0.8 units high.
  auto sprite = cache.LoadSprite((dir / "bar.svg").string(), 100, {0.5f, 0}, 40, 80);
  ASSERT_TRUE(sprite);
  EXPECT_FLOAT_EQ(sprite->worldSize().y, 0.8f);
  // One entry for p.png, though it was loaded twice, and one for the sprite's picture.
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(PictureFiles, MissingOrBrokenFilesGiveNoPictureAndAReason) {
  std::string error;
  EXPECT_FALSE(engine::LoadTexture(dir / "none.png", 0, 0, &error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
  // The file exists but does not decode. The call below also leaves out the error string, which is
  // optional.
  std::ofstream(dir / "bad.png") << "not a png";
  EXPECT_FALSE(engine::LoadTexture(dir / "bad.png"));
  engine::TextureCache cache;
  EXPECT_FALSE(cache.Load("no/such/picture.png"));
  // A failed load leaves no entry behind.
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace

namespace {

// Every SVG the game ships, read from the source tree's assets.
std::vector<std::filesystem::path> ShippedSvgs() {
  // PONDRA_SOURCE_DIR must be defined by the build. The iterator throws if the assets folder is
  // not there, so a wrong path does not pass for an empty list.
  std::vector<std::filesystem::path> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(PONDRA_SOURCE_DIR) / "assets"))
    if (e.path().extension() == ".svg") out.push_back(e.path());
  return out;
}

TEST(DeferredPictures, TheHeaderGivesTheSizeRasterisingGivesForEveryShippedPicture) {
  auto files = ShippedSvgs();
  // With no files the loops below would check nothing and the test would still pass.
  ASSERT_FALSE(files.empty());
  for (auto& file : files)
    for (int width : {1, 37, 140, 333, 750, 1080}) {
      int w = 0, h = 0;
      // A deferred picture tells its width and height before it has pixels, so the header's answer
      // must match the rasteriser's to the pixel, rounding of the height included. A source of
      // another size than promised leaves a transparent picture, as a test below shows.
      ASSERT_TRUE(engine::SvgPixelSize(file, width, 0, &w, &h)) << file;
      auto made = engine::LoadTexture(file, width, 0);
      ASSERT_TRUE(made) << file;
      EXPECT_EQ(w, made->width()) << file << " at " << width;
      EXPECT_EQ(h, made->height()) << file << " at " << width;
    }
}

TEST_F(PictureFiles, ADeferredPictureIsRasterisedOnFirstUseWithTheSamePixels) {
  auto deferred = engine::LoadTextureDeferred(dir / "bar.svg", 50, 0);
  ASSERT_TRUE(deferred);
  // This has to come before the first GetPixel, which makes the pixels; width() and height() do
  // not.
  EXPECT_FALSE(deferred->resident()) << "knowing the size rasterises nothing";
  EXPECT_EQ(deferred->width(), 50);
  EXPECT_EQ(deferred->height(), 100);
  auto eager = engine::LoadTexture(dir / "bar.svg", 50, 0);
  // Steps of 7 compare 15 rows by 8 columns, with samples in both the red and the blue half.
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 50; x += 7) ASSERT_EQ(deferred->GetPixel(x, y), eager->GetPixel(x, y)) << x << "," << y;
  EXPECT_TRUE(deferred->resident());
}

TEST_F(PictureFiles, AHeaderWithoutPlainPixelsLoadsAtOnce) {
  std::ofstream(dir / "mm.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="20mm"></svg>)";
  int w = 0, h = 0;
  EXPECT_FALSE(engine::SvgPixelSize(dir / "mm.svg", 50, 0, &w, &h));
  auto t = engine::LoadTextureDeferred(dir / "bar.svg", 0, 0);  // no size asked: nothing to defer
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->resident());
}

TEST(DeferredPictures, ASourceOfTheWrongSizeLeavesATransparentPicture) {
  int calls = 0;
  // The source promises 4 by 4 and returns 3 by 3. Its bitmap is not used, but the picture keeps
  // the promised size, so callers that laid it out by that size stay right.
  auto t = engine::Texture::CreateDeferred(4, 4, [&calls] {
    ++calls;
    return engine::Bitmap(3, 3);
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(t->GetPixel(1, 1), (engine::Rgba8{}));
  EXPECT_EQ(t->bitmap().width, 4);
  t->bitmap();
  // The failed result counts as made: neither bitmap() call above ran the source again.
  EXPECT_EQ(calls, 1) << "made once";
}

// A source not ready yet (a page still decoding the file) gives a stand-in;
// Remake has the real pixels made on the next read, at a version renderers
// see as new, while an edited picture keeps its edits.
TEST(DeferredPictures, ARemadePictureIsMadeAgainAtANewVersionUnlessEdited) {
  bool ready = false;
  int calls = 0;
  // The source captures by reference, so setting ready later changes what its next run returns.
  auto t = engine::Texture::CreateDeferred(2, 2, [&] {
    ++calls;
    engine::Bitmap b(2, 2);
    if (ready) b.pixels.assign(4, engine::Rgba8{9, 8, 7, 255});
    return b;
  });
  EXPECT_EQ(t->GetPixel(0, 0), (engine::Rgba8{}));
  // Taken after the first read, so the difference checked below comes from Remake alone.
  const uint32_t before = t->version();
  ready = true;
  t->Remake();
  EXPECT_NE(t->version(), before) << "renderers keyed by version take the picture anew";
  EXPECT_FALSE(t->resident());
  EXPECT_EQ(t->GetPixel(1, 1), (engine::Rgba8{9, 8, 7, 255}));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(t->Purge()) << "made again, not edited: its pixels may still be dropped";

  // The Purge above dropped the pixels, so this edits a picture that is not resident. From here on
  // the picture differs from what its source gives, and Remake must change neither its pixels nor
  // its version.
  t->SetPixel(0, 0, engine::Rgba8{1, 2, 3, 255});
  const uint32_t edited = t->version();
  t->Remake();
  EXPECT_EQ(t->version(), edited);
  EXPECT_EQ(t->GetPixel(0, 0), (engine::Rgba8{1, 2, 3, 255})) << "an edit is kept";
  engine::Texture::Create(2, 2)->Remake();  // nothing to make it from: no change, no crash
}

}  // namespace

namespace {

TEST_F(PictureFiles, APrefetchedPictureIsMadeAtTheSizeItWillBeDrawnWithoutFullSizePixels) {
  // Prefetched at scale 0.5: 50 by 100 becomes 25 by 50, the size asked of MakeScaled below.
  auto t = engine::LoadTextureDeferred(dir / "bar.svg", 50, 0, nullptr, true, 0.5f);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 50) << "the size the game asked for";
  engine::Bitmap small = t->MakeScaled(25, 50);
  ASSERT_FALSE(small.empty());
  EXPECT_EQ(small.width, 25);
  EXPECT_EQ(small.height, 50);
  EXPECT_FALSE(t->resident()) << "the full-size pixels were never made";
  engine::Bitmap other = t->MakeScaled(10, 20);  // another size (a resized window): made afresh
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(other.width, 10);
  auto eager = engine::LoadTexture(dir / "bar.svg", 50, 0);
  EXPECT_EQ(t->GetPixel(25, 75), eager->GetPixel(25, 75)) << "and made in full when read";
}

}  // namespace

namespace {

TEST_F(PictureFiles, DroppedPixelsOfADeferredPictureComeBackTheSameAndEditedOnesStay) {
  auto t = engine::LoadTextureDeferred(dir / "bar.svg", 50, 0);
  const engine::Rgba8 red = t->GetPixel(25, 25);
  EXPECT_EQ(red, (engine::Rgba8{255, 0, 0, 255}));
  // Purge returns true when it dropped the pixels, which it does only if the source can make the
  // same ones again.
  ASSERT_TRUE(t->Purge());
  EXPECT_FALSE(t->resident());
  EXPECT_EQ(t->GetPixel(25, 25), red) << "made again from the file";
  t->SetPixel(0, 0, engine::Rgba8{1, 2, 3, 255});
  EXPECT_FALSE(t->Purge()) << "an edited picture cannot be made again";
  EXPECT_EQ(t->GetPixel(0, 0), (engine::Rgba8{1, 2, 3, 255}));
  EXPECT_FALSE(engine::Texture::Create(4, 4)->Purge()) << "nor one that was never deferred";
}

}  // namespace

namespace {

TEST_F(PictureFiles, ACachePurgeDropsThePixelsThatCanBeMadeAgainAndKeepsTheRest) {
  engine::TextureCache cache;
  // The width is part of what the cache tells pictures apart by, so one file gives three pictures
  // here. They are deferred without any call to SetDeferred.
  auto deferred = cache.Load((dir / "bar.svg").string(), 50, 0);
  auto edited = cache.Load((dir / "bar.svg").string(), 20, 0);
  auto never = cache.Load((dir / "bar.svg").string(), 30, 0);
  ASSERT_TRUE(deferred && edited && never);
  // This read makes the 50 by 100 pixels, and the edit below the 20 by 40 ones; the third picture
  // is never read.
  const engine::Rgba8 blue = deferred->GetPixel(25, 75);
  edited->SetPixel(0, 0, engine::Rgba8{1, 2, 3, 255});
  EXPECT_EQ(cache.residentBytes(), (50 * 100 + 20 * 40) * sizeof(engine::Rgba8)) << "the unread one holds none";
  // The result is the number of bytes dropped: 5000 pixels of the 5800 held, the edited 800
  // staying.
  EXPECT_EQ(cache.PurgePixels(), 50 * 100 * sizeof(engine::Rgba8));
  EXPECT_FALSE(deferred->resident());
  EXPECT_FALSE(never->resident());
  EXPECT_EQ(edited->GetPixel(0, 0), (engine::Rgba8{1, 2, 3, 255})) << "an edited picture keeps its pixels";
  EXPECT_EQ(cache.residentBytes(), 20 * 40 * sizeof(engine::Rgba8));
  EXPECT_EQ(cache.Load((dir / "bar.svg").string(), 50, 0), deferred) << "the picture itself stays cached";
  EXPECT_EQ(deferred->GetPixel(25, 75), blue) << "and is made again when read";
  // The read just above made the 5000 pixels again, so they are dropped a second time. The next
  // call finds only the edited picture's and drops nothing.
  EXPECT_EQ(cache.PurgePixels(), 50 * 100 * sizeof(engine::Rgba8));
  EXPECT_EQ(cache.PurgePixels(), 0u);
}

TEST_F(PictureFiles, PrefetchedPicturesReadBeforeDuringOrAfterTheirTurnAreTheSame) {
  // Far more pictures than rasterising threads, read at once in the reverse
  // order they were asked for: the last ones have not begun (made by the
  // reader), some are being made (waited for), the first are done. A page
  // opened before its pictures were prefetched shows them all the same.
  std::ofstream(dir / "big.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                    R"(<circle cx="50" cy="50" r="40" fill="#22aa44"/>)"
                                    R"(<rect x="0" y="80" width="100" height="20" fill="#0000ff"/></svg>)";
  // Held here so that every picture lives until it is read, whichever thread makes it.
  std::vector<std::shared_ptr<engine::Texture>> pictures;
  // Each picture has its own width, 400 to 447, and the two files alternate, so pixels handed to
  // the wrong picture would show up below.
  for (int i = 0; i < 48; ++i)
    pictures.push_back(engine::LoadTextureDeferred(dir / (i % 2 ? "big.svg" : "bar.svg"), 400 + i, 0, nullptr, true));
  for (int i = 47; i >= 0; --i) {
    auto eager = engine::LoadTexture(dir / (i % 2 ? "big.svg" : "bar.svg"), 400 + i, 0);
    ASSERT_TRUE(eager);
    ASSERT_EQ(pictures[size_t(i)]->width(), eager->width());
    ASSERT_TRUE(pictures[size_t(i)]->bitmap().pixels == eager->bitmap().pixels) << "picture " << i;
  }
}

}  // namespace

namespace {

TEST_F(PictureFiles, APicturePrefetchedAtAScaleThatProvedWrongIsAskedForAfreshUnlessInUse) {
  // A window guesses its scale before it opens; the one it opens at differs.
  engine::TextureCache cache;
  cache.SetDeferred(true, true, 0.5f);
  const std::string bar = (dir / "bar.svg").string();
  // A weak pointer, so that the test does not count as a user of the picture; inUse below is a
  // shared one and does.
  std::weak_ptr<engine::Texture> guessed = cache.Load(bar, 80, 0);  // only asked for: the cache alone holds it
  auto inUse = cache.Load(bar, 60, 0);
  ASSERT_FALSE(guessed.expired());
  // The pointer from lock() lasts only for this statement, so it does not keep the picture in use
  // when the scale changes.
  EXPECT_EQ(cache.Load(bar, 80, 0), guessed.lock()) << "the same scale: the same picture";
  cache.SetDeferred(true, true, 0.25f);
  auto again = cache.Load(bar, 80, 0);
  ASSERT_TRUE(again);
  EXPECT_TRUE(guessed.expired()) << "the picture made for the wrong scale is let go";
  EXPECT_EQ(cache.Load(bar, 80, 0), again);
  EXPECT_EQ(cache.Load(bar, 60, 0), inUse) << "one that is drawn already stays";
  // The picture at width 80 took the place of the guessed one rather than being added to it.
  EXPECT_EQ(cache.size(), 2u);
  // 80 wide is 160 high, and at scale 0.25 that is 20 by 40. The pixels must equal those of the
  // file rasterised directly at that size, not a shrunken larger picture.
  const engine::Bitmap drawn = again->MakeScaled(20, 40);
  auto eager = engine::LoadTexture(dir / "bar.svg", 20, 0);
  ASSERT_TRUE(eager);
  EXPECT_TRUE(drawn.pixels == eager->bitmap().pixels);
}

}  // namespace
