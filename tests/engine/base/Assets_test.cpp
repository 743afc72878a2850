// Resource folders found from the executable's folder: an override first,
// then the build tree's pointer file, then the installed layout.
#include "engine/base/Assets.h"

#include "tests/engine/base/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace engine {
namespace {
namespace fs = std::filesystem;

// Roots are searched in the order given: both hold one.svg and the copy under a is returned, while
// two.svg is missing from a and so comes from b.
TEST(Assets, TheFirstRootThatHoldsTheFileWins) {
  test::TempDir a, b;
  fs::create_directories(a / "ui");
  fs::create_directories(b / "ui");
  std::ofstream(a / "ui/one.svg") << "a";
  std::ofstream(b / "ui/one.svg") << "b";
  std::ofstream(b / "ui/two.svg") << "b";
  // The third root repeats the first and is dropped, so three arguments leave two roots.
  Assets assets({a.path(), b.path(), a.path()});
  EXPECT_EQ(assets.roots().size(), 2u);
  EXPECT_EQ(assets.Find("ui/one.svg"), a / "ui/one.svg");
  EXPECT_EQ(assets.Find("ui/two.svg"), b / "ui/two.svg");
  // A miss is reported as an empty path, not as an error.
  EXPECT_TRUE(assets.Find("ui/three.svg").empty());
}

TEST(Assets, AnInstalledProgramFindsShareBesideItsFolder) {
  test::TempDir prefix;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/pondra/assets");
  fs::create_directories(prefix / "share/pondra/config");
  // The argument is the executable's folder, and the installed share folder is looked for as its
  // sibling.
  auto dirs = FindResourceDirs(prefix / "bin");
  ASSERT_EQ(dirs.assets.roots().size(), 1u);
  EXPECT_EQ(dirs.assets.roots()[0], prefix / "share/pondra/assets");
  EXPECT_EQ(dirs.configDir, prefix / "share/pondra/config");
}

TEST(Assets, TheBuildTreesPointerFileComesBeforeTheInstalledLayoutAndOverridesBeforeBoth) {
  test::TempDir tree;
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "share/pondra/assets");
  fs::create_directories(tree / "share/pondra/config");
  // The pointer file lies in the executable's folder itself. Its relative entry "generated" is
  // taken from that folder, and is listed as a root although the test never creates it.
  std::ofstream(tree / "bin/pondra-resources.json")
      << R"({"assets": ["/src/assets", "generated"], "config": "/src/config"})";
  auto dirs = FindResourceDirs(tree / "bin");
  // Two roots come from the pointer file, which leaves the third for the installed folder behind
  // them.
  ASSERT_EQ(dirs.assets.roots().size(), 3u);
  EXPECT_EQ(dirs.assets.roots()[0], fs::path("/src/assets"));
  EXPECT_EQ(dirs.assets.roots()[1], tree / "bin/generated");
  // There is only one config folder, so here the earlier source replaces the later one instead of
  // joining a list.
  EXPECT_EQ(dirs.configDir, fs::path("/src/config"));

  auto custom = FindResourceDirs(tree / "bin", "/mine/assets", "/mine/config");
  EXPECT_EQ(custom.assets.roots()[0], fs::path("/mine/assets"));
  EXPECT_EQ(custom.configDir, fs::path("/mine/config"));
}

TEST(Assets, NothingFoundIsEmpty) {
  test::TempDir nowhere;
  auto dirs = FindResourceDirs(nowhere.path());
  EXPECT_TRUE(dirs.assets.roots().empty());
  EXPECT_TRUE(dirs.configDir.empty());
}

}  // namespace
}  // namespace engine
