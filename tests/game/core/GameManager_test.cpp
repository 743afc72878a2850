// The start-up order, the singleton, and the scene flow with its ad offers.
#include "engine/world2d/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Vehicles.h"
#include "game/ui/UguiCanvas.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <set>

using namespace engine;
using Kavuri::Pondra::GameManager;
using testing_support::GameWorld;
using testing_support::GameWorldOptions;

namespace {

// Starts from the default options, lets the callback change them and returns the result. This
// allows nested fields such as world.seed to be set inside the expression that constructs a
// GameWorld.
GameWorldOptions With(std::function<void(GameWorldOptions&)> f) {
  GameWorldOptions o;
  f(o);
  return o;
}

// The loading canvas covers the screen at 1 and is hidden at 0. The game manager and its canvas
// must exist, as neither is checked for null.
float LoadingAlpha() { return GameManager::Instance()->canvasLoading->GetComponent<CanvasGroup>()->alpha; }

TEST(StartupTest, BeforeSceneLinesShowWhateverTheSwitchAfterSceneLinesFollowIt) {
  for (bool testMode : {false, true}) {
    GameWorld game(With([&](auto& o) { o.testMode = testMode; }));
    auto shown = [&](std::string_view text) {
      for (auto& l : game.log().lines())
        if (l.text == text) return l.shown;
      // A missing line has to fail by itself: with the switch off, the returned false would equal
      // testMode and the comparison below would pass.
      ADD_FAILURE() << "missing log line: " << text;
      return false;
    };
    EXPECT_TRUE(shown("Ads RuntimeInitializer::InitializeBeforeSceneLoad() called."));
    EXPECT_TRUE(shown("Firebase RuntimeInitializer::InitializeBeforeSceneLoad() called."));
    EXPECT_TRUE(shown("KavuriAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad() called."));
    EXPECT_EQ(shown("Ads RuntimeInitializer::InitializeAfterSceneLoad() called."), testMode);
    EXPECT_EQ(shown("Firebase RuntimeInitializer::InitializeAfterSceneLoad() called."), testMode);
  }
}

TEST(StartupTest, PersistentServicesCarryExactlyTheirTemplatesNames) {
  GameWorld game;
  for (const char* name :
       {"GoogleMobileAdsClient", "FirebaseAnalyticsUtility", "FirebaseRemoteConfigVariables", "KavuriAccessLogger"}) {
    GameObject* obj = game->Find(name);
    ASSERT_NE(obj, nullptr) << name;
    EXPECT_EQ(obj->scene(), game->persistentScene()) << name << " survives scene changes";
  }
  EXPECT_TRUE(game.log().Contains(
      "hogeFirebaseAnalyticsUtility (Kavuri.Helper.Firebase.FirebaseAnalyticsUtility)"));
}

TEST(SingletonTest, ASecondGameManagerIsDestroyedAndTheWarningNamesTheSurvivor) {
  GameWorld game;
  // The second manager arrives through a scene, as the callback runs when Extra is loaded. Two
  // frames then give it time to start and be destroyed before the look-up.
  game->RegisterScene("Extra", [](World& w, Scene&) { w.CreateObject("SecondManager")->AddComponent<GameManager>(); });
  GameManager* first = GameManager::Instance();
  game->LoadSceneAsync("Extra");
  game.StepFrames(2);
  EXPECT_EQ(game->Find("SecondManager"), nullptr);
  EXPECT_EQ(GameManager::Instance(), first);
  EXPECT_TRUE(game.log().Contains(
      "Kavuri.Pondra.GameManager は既に他のGameObjectにアタッチされているため、コンポーネントを破棄しました. "
      "アタッチされているGameObjectは GameManager です."));
}

TEST(SingletonTest, LookingUpAMissingInstanceLogsAnErrorEveryTime) {
  // A bare TestWorld launches no game, so no manager exists. The count of 2 shows that the failed
  // look-up is repeated, not remembered after the first null.
  testing_support::TestWorld tw({.useDataDir = false});
  EXPECT_EQ(GameManager::Instance(), nullptr);
  EXPECT_EQ(GameManager::Instance(), nullptr);
  EXPECT_EQ(tw.log().Count("Kavuri.Pondra.GameManager をアタッチしているGameObjectはありません"), 2);
}

TEST(SceneFlowTest, ANormalLaunchLoadsTitleOnceAndRefitsBeforeTitleStart) {
  GameWorld game;
  game.StepSeconds(2);
  int titleLoads = 0;
  long long titleLoaded = -1, fitAfter = -1, titleStart = -1;
  for (auto& l : game.trace()) {
    if (l["ev"] == "scene" && l["name"] == "Title" && l["op"] == "loaded") {
      ++titleLoads;
      titleLoaded = l["f"];
    }
    // Fits seen before Title has loaded are passed over because titleLoaded is still -1; the first
    // one after it is kept.
    if (l["ev"] == "log" && titleLoaded >= 0 && fitAfter < 0 && l["text"].get<std::string>().starts_with("■ FitSize"))
      fitAfter = l["f"];
    if (l["ev"] == "log" && l["text"] == "TitleStart") {
      titleStart = l["f"];
      // Checked while the trace is being walked, so it proves the order of the lines even where
      // the load, the refit and the start share one frame. Comparing frame numbers afterwards
      // could not tell them apart.
      EXPECT_GE(fitAfter, 0) << "refitted before TitleStart";
    }
  }
  EXPECT_EQ(titleLoads, 1);
  // The start falls in the frame of the load: a launch does not have the one-second wait that the
  // transitions below have.
  EXPECT_EQ(titleStart, titleLoaded);
  EXPECT_FALSE(GameManager::Instance()->firstCamera->gameObject()->activeSelf());
}

TEST(SceneFlowTest, ALaunchWithDrivingLoadedPicksThreeDistinctCarsAndLoadsNothing) {
  for (unsigned long long seed : {1ull, 2ull, 3ull}) {
    GameWorld game(With([&](auto& o) {
      o.world.seed = seed;
      o.preloadedScene = "Driving";
    }));
    game.StepFrames(3);
    auto& ids = GameManager::Instance()->carIds;
    ASSERT_EQ(ids.size(), 3u);
    std::set<std::string> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (auto& id : ids) {
      int n = std::stoi(id);
      EXPECT_TRUE(n >= 1 && n <= Kavuri::Pondra::kVehicleCount) << id;
      // The round trip rejects ids that parse but are not plain numbers: "07" gives 7, which turns
      // back into "7".
      EXPECT_EQ(std::to_string(n), id);
    }
    EXPECT_EQ(game.TraceOf("scene").size(), 2u) << "only the boot scene and Driving";
    EXPECT_GE(game.FrameOf("sound", {{"op", "bgm_play"}, {"id", "driving"}}), 0) << "DrivingStart ran";
    EXPECT_FALSE(GameManager::Instance()->firstCamera->gameObject()->activeSelf());
  }
}

// Without an ad, each transition starts its scene exactly 1 s of real time
// after the load, hiding the loading canvas just before.
TEST(SceneFlowTest, WithoutAnAdEachSceneStartsOneRealSecondAfterItsLoad) {
  GameWorld game(With([](auto& o) { o.launch = false; }));
  // With no request filled there is no ad to offer. The setting has to come before Launch, which
  // is why the launch is held back.
  game->settings().Set("ads.network.fill", 0);
  game.Launch();
  game.StepSeconds(1);
  GameManager* gm = GameManager::Instance();
  // At half speed a wait of 1 s in game time would take 120 frames; the 60 expected below fit real
  // time alone.
  game->time().timeScale = 0.5;  // real-time waits ignore the scale
  struct Leg {
    const char* scene;
    const char* music;
    std::function<void()> go;
  };
  // The legs run in this order within one game, each leaving the scene that the one before it
  // started.
  std::vector<Leg> legs = {{"Matching", "matching", [gm] { gm->GoToMatching(); }},
                           {"Driving", "driving", [gm] {
                              gm->carIds = {"1", "2", "3"};
                              gm->GoToDriving();
                            }},
                           {"Title", "title", [gm] { gm->BackToTitle(); }}};
  for (auto& leg : legs) {
    // Marks where this leg's lines begin. Title was already loaded at the launch, so a search from
    // the start of the trace would take that old load for the one made by the last leg.
    size_t before = game.trace().size();
    leg.go();
    EXPECT_EQ(LoadingAlpha(), 1) << "shown at the start of the transition";
    long long loaded = -1;
    ASSERT_TRUE(game.StepUntil([&] {
      for (size_t i = before; i < game.trace().size(); ++i)
        if (game.trace()[i]["ev"] == "scene" && game.trace()[i]["op"] == "loaded" &&
            game.trace()[i]["name"] == leg.scene)
          loaded = game.trace()[i]["f"];
      return loaded >= 0;
    }));
    // A frame is 1/60 s, so 59 frames stop just short of the second and the single frame after
    // them completes it. The two alpha checks pin the hiding to that frame.
    game.StepFrames(59);
    EXPECT_EQ(LoadingAlpha(), 1) << leg.scene << ": still loading at 59 frames";
    game.StepFrames(1);
    EXPECT_EQ(LoadingAlpha(), 0) << leg.scene;
    long long started = -1;
    for (size_t i = before; i < game.trace().size(); ++i)
      if (game.trace()[i]["ev"] == "sound" && game.trace()[i]["id"] == leg.music) started = game.trace()[i]["f"];
    EXPECT_EQ(started, loaded + 60) << leg.scene;
    game.StepSeconds(1);
  }
}

// Launches past the first opportunities with the network filling every
// request, and lets the title start and an interstitial load.
void LaunchWithAReadyAd(GameWorld& game, const char* qaMode = "never_open") {
  // The counter and both network settings are stored before Launch, so that the game starts with
  // them.
  game->prefs().SetInt("prefKeyHowManyCallInterstitial", 10);
  game->settings().Set("ads.network.fill", 1);
  game->settings().Set("ads.network.qa_mode", qaMode);
  game.Launch();
  game.StepSeconds(4);
  // A fatal assertion needs a function that returns void, and it ends this helper without ending
  // the test that called it.
  ASSERT_GE(game.FrameOf("ad", {{"op", "loaded"}, {"format", "interstitial"}}), 0);
}

TEST(SceneFlowTest, WithAnAdTheCanvasGoesAfterThreeSecondsAndTheStartWaitsForTheAdClient) {
  GameWorld game(With([](auto& o) { o.launch = false; }));
  LaunchWithAReadyAd(game);
  GameManager::Instance()->GoToMatching();
  long long loaded = -1;
  // FrameOf gives -1 while no line matches, so the assignment inside the condition both ends the
  // wait and keeps the frame of the load.
  ASSERT_TRUE(game.StepUntil([&] { return (loaded = game.FrameOf("scene", {{"name", "Matching"}})) >= 0; }));
  // The canvas stays for 3 s, 180 frames: 179 are run with it still up and the next one hides it.
  game.StepFrames(179);
  EXPECT_EQ(LoadingAlpha(), 1);
  game.StepFrames(1);
  EXPECT_EQ(LoadingAlpha(), 0) << "hidden 3 s after the load";
  EXPECT_TRUE(game.log().Contains("GoogleMobileAdsClient 広告を呼び出し"));
  EXPECT_EQ(game.FrameOf("sound", {{"id", "matching"}}), -1) << "the start waits for the ad client";
  // The ad never opens: 7 s of game time after the show request (2 s after
  // the load), then 1 s of real time.
  game.StepSeconds(8);
  long long started = game.FrameOf("sound", {{"id", "matching"}});
  // 2 s to the show request, 7 s for an ad that does not open and 1 s before the start make 10 s,
  // or 600 frames, with two frames of tolerance. The 3 s already run and the 8 s just stepped
  // reach past that point.
  EXPECT_NEAR(double(started - loaded), 60.0 * 10, 2.0);
  int shows = 0;
  for (auto& l : game.TraceOf("ad")) shows += l["op"] == "show" && l["format"] == "interstitial";
  EXPECT_EQ(shows, 1);
}

TEST(SceneFlowTest, ASecondEndCallbackForOneOfferIsIgnored) {
  GameWorld game(With([](auto& o) { o.launch = false; }));
  LaunchWithAReadyAd(game);
  GameManager* gm = GameManager::Instance();
  gm->GoToMatching();
  // Twelve seconds outlast the 10 s that an ad which never opens holds up the start, so the first
  // callback has been used by now.
  game.StepSeconds(12);
  EXPECT_EQ(game.log().Count("playBGM:matching"), 1);
  // The ad opens after the time-out and closes: the client calls back again.
  gm->adClient()->CallBackAction();
  game.StepFrames(2);
  EXPECT_EQ(game.log().Count("playBGM:matching"), 1) << "MatchingStart ran once";
  EXPECT_TRUE(game.log().Contains("already ran; ignored"));
}

TEST(SceneFlowTest, ReturningToTitleUnloadsOnlyThePlaySceneThatWasUp) {
  for (const char* from : {"Matching", "Driving"}) {
    GameWorld game(With([&](auto& o) { o.preloadedScene = from; }));
    game.StepFrames(2);
    GameManager::Instance()->BackToTitle();
    game.StepSeconds(2);
    std::vector<std::string> ops;
    for (auto& l : game.TraceOf("scene")) ops.push_back(l["op"].get<std::string>() + ":" + l["name"].get<std::string>());
    // The whole scene trace is compared, so the order counts as well: the play scene goes before
    // Title comes, Boot is not unloaded, and the other play scene does not appear.
    EXPECT_EQ(ops, (std::vector<std::string>{"loaded:Boot", std::string("loaded:") + from,
                                             std::string("unloaded:") + from, "loaded:Title"}));
  }
}

TEST(SceneFlowTest, SceneNamesMatchByPrefixInLoadOrder) {
  GameWorld game(With([](auto& o) { o.launch = false; }));
  game->RegisterScene("Title_Winter", [](World&, Scene&) {});
  game->RegisterScene("Title_Summer", [](World&, Scene&) {});
  game->LoadScene("Title_Winter");
  game->LoadScene("Title_Summer");
  EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Title"));
  // Winter was loaded first, while Summer comes first in the alphabet, so this result can't come
  // from sorting the names.
  EXPECT_EQ(GameManager::GetSceneByPrefix("Title"), "Title_Winter");
  EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Matching"));
  EXPECT_EQ(GameManager::GetSceneByPrefix("Driving"), "");
}

}  // namespace
