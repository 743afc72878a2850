// The boxes round the drawn pixels of pictures: the table shipped beside the
// pictures gives each box exactly as rasterising does, and a table that does
// not hold a file (changed bytes, another size) is never believed.
#include "engine/render/PictureBoxes.h"

#include "engine/render/TextureCache.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Read from the source tree, so the test checks the table and pictures as they are there.
const std::filesystem::path kAssets = std::filesystem::path(PONDRA_SOURCE_DIR) / "assets";

// Takes each key of the table apart, builds the key again from the picture's present bytes, then
// rasterises the picture and compares the boxes. The order matters: a stale key is reported as
// such before its box is compared.
TEST(PictureBoxes, EveryBoxInTheShippedTableIsTheBoxOfTheRasterisedPicture) {
  std::ifstream in(kAssets / "opaque_boxes.json");
  ASSERT_TRUE(in) << "assets/opaque_boxes.json (scripts/opaque-boxes.sh makes it)";
  auto table = nlohmann::json::parse(in);
  ASSERT_EQ(table.value("rasteriser", ""), engine::PictureRasteriser())
      << "made for another rasteriser: run scripts/opaque-boxes.sh";
  // With no boxes the loop below would check nothing and the test would pass.
  ASSERT_FALSE(table["boxes"].empty());
  for (const auto& [key, box] : table["boxes"].items()) {
    // A key is four fields parted by spaces: name, hash, size such as 100x100, and threshold. A
    // picture name with a space in it would upset the split.
    std::istringstream fields(key);
    std::string name, hash, size, threshold;
    fields >> name >> hash >> size >> threshold;
    const auto file = kAssets / name;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &width, &height), 2) << key;
    // Drops the sign in front of the number.
    const uint8_t above = uint8_t(std::stoi(threshold.substr(1)));
    // The key names the file's bytes as they are: a changed picture needs
    // the table made again.
    ASSERT_EQ(file.filename().string() + key.substr(name.size()), engine::OpaqueBoxKey(file, width, height, above))
        << key << ": stale, run scripts/opaque-boxes.sh";
    auto picture = engine::LoadTexture(file, width, height);
    ASSERT_TRUE(picture) << key;
    const engine::PixelBox made = engine::ScanOpaqueBox(picture->bitmap(), above);
    EXPECT_EQ((engine::PixelBox{box[0], box[1], box[2], box[3]}), made) << key;
  }
}

// A folder with one picture, figs/a.svg, of 100 x 100 with a single red rectangle. Write replaces
// the picture, and Table plants a box for the bytes it holds at that moment, so a later Write
// makes the table stale.
class BoxFiles : public ::testing::Test {
protected:
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("pondra-boxes-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(root / "figs");
    Write(R"(<rect x="10" y="20" width="30" height="40" fill="#ff0000"/>)");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void Write(const std::string& shapes) {
    std::ofstream(root / "figs" / "a.svg", std::ios::trunc)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)" << shapes << "</svg>";
  }
  // A table holding `box` for figs/a.svg as it is now, at 100 x 100.
  void Table(const engine::PixelBox& box) {
    const std::string key = engine::OpaqueBoxKey(root / "figs" / "a.svg", 100, 100, 16);
    // In a helper, ASSERT leaves only the helper; the test itself goes on.
    ASSERT_FALSE(key.empty());
    nlohmann::json table = {{"rasteriser", engine::PictureRasteriser()},
                            {"boxes", {{"figs/" + key, {box.x0, box.y0, box.x1, box.y1}}}}};
    std::ofstream(root / "opaque_boxes.json") << table.dump();
  }
};

TEST_F(BoxFiles, TheTableIsBelievedOnlyForTheBytesAndTheSizeItWasMadeOf) {
  // Both corners are inside the box: x from 10 over 30 columns ends at 39, and y from 20 over 40
  // rows ends at 59.
  const engine::PixelBox drawn{10, 20, 39, 59};
  const engine::PixelBox planted{1, 2, 3, 4};  // what only the table could say
  engine::Assets assets({root});
  const auto file = root / "figs" / "a.svg";
  std::string error;
  EXPECT_EQ(engine::OpaqueBoxOf(assets, file, 100, 100, 16, &error), drawn) << error;
  // The planted box is not the true one, so an answer shows whether it came from the table or from
  // rasterising.
  Table(planted);
  // A new root each time: tables are read once per folder.
  auto fresh = [&](const char* name) {
    std::filesystem::create_directories(root.parent_path() / (root.filename().string() + name));
    std::filesystem::copy(root, root.parent_path() / (root.filename().string() + name),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return root.parent_path() / (root.filename().string() + name);
  };
  const auto held = fresh("-held");
  EXPECT_EQ(engine::OpaqueBoxOf(engine::Assets({held}), held / "figs" / "a.svg", 100, 100, 16), planted)
      << "a box the table holds is not rasterised";
  // At half size the edges 10, 20, 40 and 60 become 5, 10, 20 and 30, and the last pixels inside
  // are 19 and 29.
  EXPECT_EQ(engine::OpaqueBoxOf(engine::Assets({held}), held / "figs" / "a.svg", 50, 50, 16),
            (engine::PixelBox{5, 10, 19, 29}))
      << "another size is rasterised";
  // The table beside it is left as it was, so its key still carries the hash of the old bytes.
  Write(R"(<rect x="0" y="0" width="50" height="50" fill="#ff0000"/>)");
  const auto changed = fresh("-changed");
  EXPECT_EQ(engine::OpaqueBoxOf(engine::Assets({changed}), changed / "figs" / "a.svg", 100, 100, 16),
            (engine::PixelBox{0, 0, 49, 49}))
      << "a changed file is rasterised";
  // Neither an unreadable table nor a missing picture may throw: the answer is simply no box.
  std::ofstream(changed / "opaque_boxes.json", std::ios::trunc) << "{not json";
  EXPECT_FALSE(engine::OpaqueBoxOf(engine::Assets({changed}), root / "none.svg", 100, 100, 16, &error));
  // TearDown removes only root; these copies lie beside it.
  for (const auto& dir : {held, changed}) std::filesystem::remove_all(dir);
}

TEST(PictureBoxes, TheBoxHoldsThePixelsAboveTheThresholdAndNothingElse) {
  engine::Bitmap image(8, 6);
  // A new bitmap is fully transparent, so there is no box to give.
  EXPECT_TRUE(engine::ScanOpaqueBox(image, 16).empty());
  image.Row(1)[2].a = 17;
  image.Row(4)[6].a = 200;
  image.Row(5)[7].a = 16;  // not above
  // The threshold itself does not count. Above 16 lie (2, 1) with alpha 17 and (6, 4) with 200,
  // which give the two corners, while (7, 5) with exactly 16 stays outside. With 17 as threshold
  // only (6, 4) is left, a box of one pixel whose corners are equal.
  EXPECT_EQ(engine::ScanOpaqueBox(image, 16), (engine::PixelBox{2, 1, 6, 4}));
  EXPECT_EQ(engine::ScanOpaqueBox(image, 17), (engine::PixelBox{6, 4, 6, 4}));
}

}  // namespace
