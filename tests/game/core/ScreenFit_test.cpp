// The fit area that keeps the UI inside the safe area and clear of the banner.
#include "game/ads/GoogleMobileAdsClient.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/ui/UguiBannerRectTransform.h"
#include "game/ui/UguiFitRectTransform.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <fstream>

using Kavuri::Pondra::GameManager;

namespace {

struct FitCase {
  const char* name;
  engine::Rect safeArea;  // on a 1080 x 1920 phone at density 3
  bool bannerOn;
  engine::Vec2 min, max;
};
// Test names and failure messages show the case by its name.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ScreenFitTest : public ::testing::TestWithParam<FitCase> {};

// The remote configuration's fetch ends in real time on a worker thread.
bool WaitForFetchEnd(testing_support::GameWorld& game) {
  return game.StepUntil([&] { return game.log().Contains("FirebaseRemoteConfigVariables..."); }, 600);
}

TEST_P(ScreenFitTest, TheFitAreaFollowsTheSafeAreaAndTheBanner) {
  const FitCase& c = GetParam();
  testing_support::GameWorldOptions options;
  options.launch = false;
  testing_support::GameWorld game(options);
  game->device().safeArea = c.safeArea;
  auto config = game.dataDir() / "remote.json";
  std::ofstream(config) << R"({"Banner_on": )" << (c.bannerOn ? "true" : "false") << "}";
  game->settings().Set("remote_config.url", "file://" + config.string());
  game.Launch();
  ASSERT_TRUE(WaitForFetchEnd(game));
  game.StepSeconds(1);
  GameManager* gm = GameManager::Instance();
  EXPECT_NEAR(gm->fitRectAnchorMin.x, c.min.x, 1e-6);
  EXPECT_NEAR(gm->fitRectAnchorMin.y, c.min.y, 1e-6);
  EXPECT_NEAR(gm->fitRectAnchorMax.x, c.max.x, 1e-6);
  EXPECT_NEAR(gm->fitRectAnchorMax.y, c.max.y, 1e-6);
  EXPECT_FALSE(gm->adClient()->isChangeBannerHeightInPixels) << "the flag is cleared after the fit";
}

INSTANTIATE_TEST_SUITE_P(
    Phones, ScreenFitTest,
    ::testing::Values(
        // Banner 50 x 3 = 150 and margin 10 x 3 = 30: 180 / 1920.
        FitCase{"full_safe_area_banner_on", {0, 0, 1080, 1920}, true, {0, 0.09375f}, {1, 1}},
        FitCase{"full_safe_area_banner_off", {0, 0, 1080, 1920}, false, {0, 0}, {1, 1}},
        FitCase{"bottom_inset_banner_off", {0, 60, 1080, 1860}, false, {0, 0.03125f}, {1, 1}},
        // The inset adds to the banner room: (150 + 30) + 60 = 240.
        FitCase{"bottom_inset_banner_on", {0, 60, 1080, 1860}, true, {0, 0.125f}, {1, 1}},
        FitCase{"side_insets", {80, 0, 920, 1920}, false, {80.0f / 1080, 0}, {1000.0f / 1080, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rectangle made after the last fit takes it at once; both kinds follow
// every new fit, a taller banner's included, and a destroyed one is left out.
TEST(FitRectTest, RectanglesTakeTheCurrentFitAtOnceAndFollowEveryNewOne) {
  testing_support::GameWorldOptions options;
  options.launch = false;
  testing_support::GameWorld game(options);
  game->settings().Set("ads.network.fill", 0);  // no banner: the estimate stands
  game.Launch();
  ASSERT_TRUE(WaitForFetchEnd(game));
  game.StepFrames(2);
  GameManager* gm = GameManager::Instance();
  ASSERT_NEAR(gm->fitRectAnchorMin.y, 0.09375, 1e-6);

  game->RegisterScene("Later", [](engine::World& w, engine::Scene&) {
    for (const char* name : {"Fit", "Banner", "Gone"}) {
      engine::GameObject* o = w.CreateObject(name);
      engine::RectTransform::Of(*o)->Stretch({0.2f, 0.2f}, {0.8f, 0.8f});
      if (std::string(name) == "Banner") o->AddComponent<Kavuri::Pondra::UguiBannerRectTransform>();
      else o->AddComponent<Kavuri::Pondra::UguiFitRectTransform>();
    }
  });
  game->LoadScene("Later");
  auto* fit = game->Find("Fit")->GetComponent<engine::RectTransform>();
  auto* banner = game->Find("Banner")->GetComponent<engine::RectTransform>();
  EXPECT_EQ(fit->anchorMin(), gm->fitRectAnchorMin);
  EXPECT_EQ(fit->anchorMax(), gm->fitRectAnchorMax);
  EXPECT_EQ(banner->anchorMin(), (engine::Vec2{0, 0}));
  EXPECT_NEAR(banner->anchorMax().y, 0.09375, 1e-6);
  EXPECT_EQ(banner->anchorMax().x, 1);
  EXPECT_EQ(fit->offsetMin(), (engine::Vec2{0, 0})) << "the offsets stay as the scene set them";

  const int handlers = gm->FitSizeCallBack->Count();
  game->DestroyImmediate(game->Find("Gone"));
  EXPECT_EQ(gm->FitSizeCallBack->Count(), handlers - 1) << "a destroyed rectangle is not called any more";

  // A real banner of 168 pixels on this phone.
  auto* client = gm->adClient();
  client->bannerHeightInPixels = 168;
  client->isChangeBannerHeightInPixels = true;
  game.StepFrames(1);
  EXPECT_NEAR(gm->fitRectAnchorMin.y, 198.0 / 1920, 1e-6);
  EXPECT_NEAR(fit->anchorMin().y, 198.0 / 1920, 1e-6);
  EXPECT_NEAR(banner->anchorMax().y, 198.0 / 1920, 1e-6);
  EXPECT_FALSE(client->isChangeBannerHeightInPixels);
}

}  // namespace
