// The ad manager: a children's request configuration on every request, the
// unit ids by the remote switches and the language, the banner's size and a
// taller banner making room, held interstitials, and the network's events
// reaching the client on the main thread.
#include "game/core/GameManager.h"
#include "tests/game/ads/AdTestGame.h"

#include <gtest/gtest.h>


using ads_test::AdGame;
using ads_test::AdGameOptions;
using Kavuri::Helper::Ads::GoogleMobileAdsManager;
using Kavuri::Pondra::GameManager;

namespace {

// The trace is read after an interstitial has loaded, so the configuration line and the first two
// requests are already in it. The totals checked after the loop keep the per-line checks from
// passing on a trace that holds no such lines.
TEST(AdManagerTest, EveryRequestIsChildDirectedWithRatingGAndTheMakersFifteenTestDevices) {
  AdGame ad;
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  int requests = 0, configurations = 0;
  for (auto& l : ad.game().TraceOf("ad")) {
    if (l["op"] == "configure") {
      ++configurations;
      EXPECT_EQ(l["child_directed"], true);
      EXPECT_EQ(l["max_rating"], "G");
      EXPECT_EQ(l["test_devices"], 15);
    }
    if (l["op"] != "request") continue;
    ++requests;
    EXPECT_EQ(l["child_directed"], true) << l.dump();
    EXPECT_EQ(l["max_rating"], "G") << l.dump();
  }
  EXPECT_EQ(configurations, 1);
  EXPECT_EQ(requests, 2) << "the banner and the first interstitial";
  std::vector<std::string> ids = ad.manager()->TestDeviceIds();
  ASSERT_EQ(ids.size(), 15u);
  for (auto& id : ids) {
    EXPECT_EQ(id.size(), 32u) << id;
    // Together with the length of 32, npos means 32 hex digits in either case; any other character
    // would give its position instead.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << id;
  }
}

// One launch: language and useTestIds go in, banner and interstitial are the unit ids that must
// come out. The one flag sets both remote switches.
struct UnitCase {
  const char* name;
  const char* language;
  bool useTestIds;
  const char* banner;
  const char* interstitial;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class AdUnitTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(AdUnitTest, TheUnitFollowsTheRemoteSwitchesThenTheLanguage) {
  const UnitCase& c = GetParam();
  AdGame ad({.language = c.language,
             .remote = {{"Banner_useTestId", c.useTestIds}, {"Interstitial_useTestId", c.useTestIds}}});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  ASSERT_NE(ad.manager()->banner(), nullptr);
  EXPECT_EQ(ad.manager()->banner()->adUnitId(), c.banner);
  EXPECT_EQ(ad.manager()->heldInterstitial()->adUnitId(), c.interstitial);
  EXPECT_TRUE(ad.game().log().Contains(std::string("Use Banner UnitId:") + c.banner));
  EXPECT_TRUE(ad.game().log().Contains(std::string("GoogleMobileAdsManager Load Interstitial: ") + c.interstitial));
}

// The two test-id rows differ in language yet expect the same pair, which shows that the switch
// outranks the language. The last argument names each test after its row; GoogleTest takes
// letters, digits and underscores there, as in test_ids_french.
INSTANTIATE_TEST_SUITE_P(
    Units, AdUnitTest,
    ::testing::Values(UnitCase{"japanese", "Japanese", false, "ca-app-pub-0000000000000000/1000000001",
                               "ca-app-pub-0000000000000000/1000000003"},
                      UnitCase{"english", "English", false, "ca-app-pub-0000000000000000/1000000002",
                               "ca-app-pub-0000000000000000/1000000004"},
                      UnitCase{"test_ids_japanese", "Japanese", true, "ca-app-pub-3940256099942544/6300978111",
                               "ca-app-pub-3940256099942544/1033173712"},
                      UnitCase{"test_ids_french", "French", true, "ca-app-pub-3940256099942544/6300978111",
                               "ca-app-pub-3940256099942544/1033173712"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdManagerTest, TheBannerIsAdaptiveForTheSafeAreaWidthOrTheStandardFullWidthOne) {
  for (bool adaptive : {true, false}) {
    AdGame ad({.device = "iphone", .remote = {{"Banner_adaptive", adaptive}}});
    ad.game().StepSeconds(3);
    const engine::BannerView* banner = ad.manager()->banner();
    ASSERT_NE(banner, nullptr);
    if (adaptive) {
      EXPECT_EQ(banner->size().kind, engine::AdSize::Kind::AnchoredAdaptive);
      EXPECT_EQ(banner->size().width, 390) << "1170 pixels of safe area at density 3";
      EXPECT_EQ(banner->size().height, 61);
    } else {
      EXPECT_EQ(banner->size().kind, engine::AdSize::Kind::FullWidth);
      EXPECT_EQ(banner->size().height, 90) << "a screen over 720 dp tall";
    }
  }
}

TEST(AdManagerTest, ABannerTallerThanTheEstimateRaisesItAndRefitsTheScreen) {
  // 360 dp wide: the adaptive banner is 56 dp, 168 pixels against the 150 estimated.
  AdGame ad({.remote = {{"Banner_adaptive", true}}});
  // Waits for the banner's loaded line. The load raises the height and a following frame does the
  // refit, so three more frames are run before either result is read.
  ASSERT_TRUE(ad.game().StepUntil([&] { return !ad.TimesOf("loaded", "banner").empty(); }, 5));
  ad.game().StepFrames(3);
  EXPECT_FLOAT_EQ(ad.client()->bannerHeightInPixels, 168);
  EXPECT_FALSE(ad.client()->isChangeBannerHeightInPixels) << "the next frame refitted";
  // The 168 pixels of banner and the margin of 10 dp x 3 = 30 make 198 of 1920, or 0.103125. The
  // estimate of 150 would have given 180 / 1920 = 0.09375.
  EXPECT_NEAR(GameManager::Instance()->fitRectAnchorMin.y, 198.0 / 1920, 1e-6);
}

TEST(AdManagerTest, ABannerNoTallerThanTheEstimateChangesNothing) {
  struct Case {
    const char* why;
    engine::DeviceProfile device;
  };
  // A tablet of 512 x 682 dp expects 90 dp and gets a 50 dp full-width banner.
  engine::DeviceProfile smallTablet = *engine::DeviceProfile::ByName("android-tablet");
  // The profile is a local copy, so the new density stays in this test. At 3 pixels per dp the
  // estimate is 90 x 3 = 270 pixels and the banner 50 x 3 = 150, which makes the lower case.
  smallTablet.density = 3;
  for (const Case& c : {Case{"equal", *engine::DeviceProfile::ByName("android-phone")}, Case{"lower", smallTablet}}) {
    testing_support::GameWorldOptions o;
    // The launch is held back so that the device and the fill setting are in place before the game
    // starts.
    o.launch = false;
    testing_support::GameWorld game(o);
    game->device() = c.device;
    game->settings().Set("ads.network.fill", 1);
    game.Launch();
    auto* client = game->Find("GoogleMobileAdsClient")->GetComponent<Kavuri::Helper::Ads::GoogleMobileAdsClient>();
    const float estimate = client->bannerHeightInPixels;
    ASSERT_TRUE(ads_test::AdGame::WaitForFetchEnd(game));
    game.StepSeconds(4);
    // Without this check an ad that failed to load would also leave the height as it was, and the
    // test would prove nothing.
    ASSERT_GE(game.FrameOf("ad", {{"op", "loaded"}, {"format", "banner"}}), 0) << c.why;
    EXPECT_EQ(client->bannerHeightInPixels, estimate) << c.why;
    int fits = 0;
    // The bool adds 1 for each line with the prefix. A refit caused by the banner would raise the
    // count to four.
    for (auto& l : game.log().lines()) fits += l.text.starts_with("■ FitSize Info");
    EXPECT_EQ(fits, 3) << c.why << ": the first frame, the title load and the fetch, no more";
  }
}

TEST(AdManagerTest, ASecondLoadWhileOneIsHeldIsSkipped) {
  AdGame ad;
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  const auto* held = ad.manager()->heldInterstitial();
  ad.manager()->LoadInterstitial();
  EXPECT_TRUE(ad.game().log().Contains("広告のロードをスキップ"));
  // The same pointer shows that the held ad was kept, and the single load entry that the second
  // call asked for no further ad.
  EXPECT_EQ(ad.manager()->heldInterstitial(), held);
  EXPECT_EQ(ad.TimesOf("load").size(), 1u);
}

// The shown ad closes after 1 s and the retry interval is 5, so the checks made after 2 s fall
// between the release and the next load. The final wait of 10 leaves room for that load to come.
TEST(AdManagerTest, AfterACloseNothingIsReadyUntilANewInterstitialHasLoaded) {
  AdGame ad({.remote = {{"Interstitial_retryInterval", 5}}, .network = {{"headless_close_after_s", 1}}});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  EXPECT_TRUE(ad.manager()->ShowInterstitial());
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsManager 広告を表示"));
  ad.game().StepSeconds(2);
  EXPECT_EQ(ad.manager()->heldInterstitial(), nullptr) << "released on its close";
  EXPECT_FALSE(ad.manager()->IsReadyInterstitial());
  EXPECT_FALSE(ad.manager()->ShowInterstitial());
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsManager 広告の準備ができていないので終了"));
  ASSERT_TRUE(ad.WaitForLoadedInterstitial(10));
}

// The network's thread logs the event; the client hears it in a later frame
// on the main thread, after the manager has let the failed ad go.
TEST(AdManagerTest, EventsAreLoggedOnTheNetworksThreadAndHandledOnTheMainThread) {
  AdGame ad({.network = {{"qa_mode", "fail_all"}}});
  ad.game().StepSeconds(4);
  long long failed = -1;
  std::vector<std::string> after;  // what follows the failure, in order
  for (auto& l : ad.game().trace()) {
    // Keeps the frame of the first failed interstitial; once it is set, later failures go on to
    // the frame filter below.
    if (l["ev"] == "ad" && l["op"] == "failed" && l["format"] == "interstitial" && failed < 0) {
      failed = l["f"];
      continue;
    }
    // Lines of the frame right after the failure count: with a failure in frame 200, frame 201 is
    // looked at and the rest is passed over.
    if (failed < 0 || l["f"] != failed + 1) continue;
    // A log line is judged by its text and another event as ev:op, such as ad:destroy, so that log
    // lines and ad events can be put in one ordered list.
    std::string text = l["ev"] == "log" ? l["text"].get<std::string>() : l["ev"].get<std::string>() + ":" + l["op"].get<std::string>();
    if (text.starts_with("GoogleMobileAdsManager InterstitialHandleOnAdFailedToLoad event received with message: "
                         "LoadAdError(code: 3"))
      after.push_back("manager log");
    if (text == "ad:destroy") after.push_back("released");
    if (text == "GoogleMobileAdsClient AdmobInterstitialOnAdFailedToLoad") after.push_back("client");
  }
  ASSERT_GE(failed, 0);
  // A line logged on a foreign thread is traced by the main loop in the next
  // frame, ahead of the work that thread posted.
  EXPECT_EQ(after, (std::vector<std::string>{"manager log", "released", "client"}));
}

TEST(AdManagerTest, DestroyingTheManagerReleasesBothAds) {
  AdGame ad;
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  // The trace is read with no frame stepped in between, so both ads have to be released within
  // this call.
  ad.world().DestroyImmediate(ad.world().Find("GoogleMobileAdsManager"));
  EXPECT_EQ(ad.TimesOf("destroy", "banner").size(), 1u);
  EXPECT_EQ(ad.TimesOf("destroy", "interstitial").size(), 1u);
}

}  // namespace
