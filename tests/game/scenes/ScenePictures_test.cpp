// Memory holds one scene's pictures at a time: a scene left behind leaves no
// pixels in the picture cache, and the pictures come back when drawn again.
#include "engine/render/TextureCache.h"
#include "engine/ui/RenderSystem.h"
#include "game/core/GameManager.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

using namespace Kavuri::Pondra;

namespace {

TEST(ScenePicturesTest, LeavingTheTitleDropsItsPicturesPixelsAndDrawingMakesThemAgain) {
  title_test::TitleFixture t;
  t.Launch();
  engine::World& world = t.world();
  const auto shot = t.game.dataDir() / "shot.png";
  ASSERT_TRUE(engine::RenderSystem::Of(world).SaveScreenshot(shot));
  auto* pictures = world.Get<engine::TextureCache>();
  ASSERT_TRUE(pictures);
  const size_t titleBytes = pictures->residentBytes();
  EXPECT_GT(titleBytes, size_t(1) << 20) << "the drawn title holds its pictures' pixels";

  GameManager::Instance()->GoToMatching();
  ASSERT_TRUE(t.game.StepUntil([&] { return world.GetSceneByName("Matching") && !world.GetSceneByName("Title"); }));
  EXPECT_EQ(pictures->residentBytes(), 0u) << "nothing is drawn yet, and the title's pixels are gone";
  ASSERT_TRUE(engine::RenderSystem::Of(world).SaveScreenshot(shot));
  EXPECT_GT(pictures->residentBytes(), size_t(1) << 20) << "the matching scene's pictures are made when drawn";
}

}  // namespace
