// Picture loading: PNG, SVG rasterised at a size, failures as values.
#include "engine/render/TextureCache.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class PictureFiles : public ::testing::Test {
protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pondra-pics-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bar.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20">)"
                                      R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
                                      R"(<rect x="0" y="10" width="10" height="10" fill="#0000ff"/></svg>)";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PictureFiles, SvgIsRasterisedAtTheAskedSizeKeepingItsAspect) {
  std::string error;
  auto tex = engine::LoadTexture(dir / "bar.svg", 50, 0, &error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->width(), 50);
  EXPECT_EQ(tex->height(), 100);
  EXPECT_EQ(tex->GetPixel(25, 25), (engine::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(tex->GetPixel(25, 75), (engine::Rgba8{0, 0, 255, 255}));
}

TEST_F(PictureFiles, PngRoundTripsAndTheCacheSharesLoads) {
  auto tex = engine::Texture::Create(3, 2);
  tex->SetPixel(2, 1, {1, 2, 3, 255});
  ASSERT_TRUE(tex->SavePng(dir / "p.png"));
  engine::TextureCache cache;
  auto a = cache.Load((dir / "p.png").string());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetPixel(2, 1), (engine::Rgba8{1, 2, 3, 255}));
  EXPECT_EQ(cache.Load((dir / "p.png").string()).get(), a.get());
  auto sprite = cache.LoadSprite((dir / "bar.svg").string(), 100, {0.5f, 0}, 40, 80);
  ASSERT_TRUE(sprite);
  EXPECT_FLOAT_EQ(sprite->worldSize().y, 0.8f);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(PictureFiles, MissingOrBrokenFilesGiveNoPictureAndAReason) {
  std::string error;
  EXPECT_FALSE(engine::LoadTexture(dir / "none.png", 0, 0, &error));
  EXPECT_NE(error.find("none.png"), std::string::npos);
  std::ofstream(dir / "bad.png") << "not a png";
  EXPECT_FALSE(engine::LoadTexture(dir / "bad.png"));
  engine::TextureCache cache;
  EXPECT_FALSE(cache.Load("no/such/picture.png"));
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
