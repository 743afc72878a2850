// The scene flow's ad offers against the ad network: the third opportunity
// of a fresh install shows an interstitial, and a long soak of transitions
// in every QA mode of the network starts each scene exactly once and never
// stalls.
#include "game/core/GameManager.h"
#include "game/core/PlaySceneController.h"
#include "tests/game/ads/AdTestGame.h"

#include <gtest/gtest.h>

#include <map>

using Kavuri::Pondra::GameManager;
using testing_support::GameWorld;

namespace {

TEST(AdOfferTest, FromTheThirdOpportunityOnASceneChangeShowsAnInterstitial) {
  ads_test::AdGame ad;
  ad.game().StepSeconds(2);
  GameManager* gm = GameManager::Instance();
  auto startedAfter = [&](const char* music, size_t from) {
    return ad.game().StepUntil([&] {
      for (size_t i = from; i < ad.game().trace().size(); ++i)
        if (ad.game().trace()[i].value("id", "") == music && ad.game().trace()[i].value("op", "") == "bgm_play")
          return true;
      return false;
    }, 30);
  };
  size_t mark = ad.game().trace().size();
  gm->GoToMatching();
  ASSERT_TRUE(startedAfter("matching", mark));
  mark = ad.game().trace().size();
  gm->carIds = {"1", "2", "3"};
  gm->GoToDriving();
  ASSERT_TRUE(startedAfter("driving", mark));
  EXPECT_TRUE(ad.TimesOf("show").empty()) << "the first two opportunities show nothing";
  mark = ad.game().trace().size();
  gm->BackToTitle();
  ASSERT_TRUE(startedAfter("title", mark));
  ASSERT_EQ(ad.TimesOf("show").size(), 1u);
  ASSERT_EQ(ad.TimesOf("opened").size(), 1u);
  ASSERT_EQ(ad.TimesOf("closed").size(), 1u);
  // The music was silenced while the ad was up and came back after it.
  ASSERT_EQ(ad.SoundTimes("bgm_mute").size(), 1u);
  ASSERT_EQ(ad.SoundTimes("bgm_unmute").size(), 1u);
  EXPECT_LE(ad.SoundTimes("bgm_mute")[0], ad.TimesOf("opened")[0]);
  EXPECT_GE(ad.SoundTimes("bgm_unmute")[0], ad.TimesOf("closed")[0]);
}

TEST(AdOfferTest, AnAdThatWouldOpenAfterItsOfferEndedNeverShowsOverTheStartedRound) {
  // The 7 s time-out ends the offer first; the network's open falls due
  // after it, on the same frame, or just before the time-out is seen.
  for (double openLatency : {9.0, 7.0, 7.02, 6.99}) {
    SCOPED_TRACE("open latency " + std::to_string(openLatency));
    ads_test::AdGame ad({.network = {{"open_latency_s", openLatency}}, .storedOpportunities = 10});
    ASSERT_TRUE(ad.WaitForLoadedInterstitial());
    ad.game().StepSeconds(1);
    GameManager::Instance()->GoToMatching();
    auto roundStarts = [&] {
      int starts = 0;
      for (auto& l : ad.game().TraceOf("sound")) starts += l["op"] == "bgm_play" && l["id"] == "matching";
      return starts;
    };
    ASSERT_TRUE(ad.game().StepUntil([&] { return roundStarts() > 0; }, 30));
    // From the round's start on, no frame shows the ad and the music stays up.
    const size_t mutesAtStart = ad.SoundTimes("bgm_mute").size();
    for (int frame = 0; frame < 20 * 60; ++frame) {
      ad.game().StepFrames(1);
      ASSERT_FALSE(ad.network().interstitialOnScreen()) << "frame " << frame << " after the round started";
    }
    EXPECT_EQ(ad.SoundTimes("bgm_mute").size(), mutesAtStart);
    EXPECT_EQ(ad.SoundTimes("bgm_mute").size(), ad.SoundTimes("bgm_unmute").size());
    EXPECT_EQ(roundStarts(), 1);
    // The spent ad is let go and the next one loads after the retry interval.
    EXPECT_TRUE(ad.WaitForLoadedInterstitial(60));
  }
}

TEST(AdOfferTest, AnAdThatOpensWithNoOfferRunningIsClosedAtOnce) {
  ads_test::AdGame ad({.storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  ASSERT_TRUE(ad.manager()->ShowInterstitial());  // not through an offer: nothing waits for it
  ASSERT_TRUE(ad.game().StepUntil([&] { return !ad.TimesOf("opened").empty(); }, 5));
  ad.game().StepFrames(2);
  EXPECT_FALSE(ad.network().interstitialOnScreen());
  EXPECT_TRUE(ad.SoundTimes("bgm_mute").empty());
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsClient the interstitial opened after its offer ended; closed at once"));
  EXPECT_TRUE(ad.WaitForLoadedInterstitial(60)) << "a new one loads";
}

// ---------------------------------------------------------------- soak

// A play scene's controller that moves the loop on by itself shortly after
// its start, and counts its starts.
class LoopController : public engine::Component, public Kavuri::Pondra::PlaySceneController {
public:
  std::string scene;
  static inline std::map<std::string, int>* starts = nullptr;
  static inline int* transitions = nullptr;
  static inline int limit = 0;

  void StartPlayScene() override {
    ++(*starts)[scene];
    StartTask(MoveOn());
  }

private:
  engine::Task MoveOn() {
    co_await engine::WaitRealSeconds{0.1};
    GameManager* gm = GameManager::Instance();
    if (*transitions >= limit) co_return;
    ++*transitions;
    if (scene == "Title") gm->GoToMatching();
    else if (scene == "Matching") {
      gm->carIds = {"4", "5", "6"};
      gm->GoToDriving();
    } else gm->BackToTitle();
  }
};

struct SoakCase {
  const char* mode;
  bool adsOpen;  // the network opens the ads it shows
};

void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.mode; }

class AdSoakTest : public ::testing::TestWithParam<SoakCase> {};

TEST_P(AdSoakTest, AThousandTransitionsStartEverySceneOnceAndNeverStall) {
  constexpr int kTransitions = 1000;
  constexpr double kLongestTransitionSeconds = 45;  // a close never reported: 30 s, then the end
  std::map<std::string, int> starts;
  int transitions = 0;
  LoopController::starts = &starts;
  LoopController::transitions = &transitions;
  LoopController::limit = kTransitions;

  testing_support::GameWorldOptions o;
  o.launch = false;
  GameWorld game(o);
  for (const char* scene : {"Title", "Matching", "Driving"})
    game->RegisterScene(scene, [scene](engine::World& w, engine::Scene&) {
      w.CreateObject(std::string(scene) + "Controller")->AddComponent<LoopController>()->scene = scene;
    });
  auto remote = game.dataDir() / "remote_soak.json";
  std::ofstream(remote) << R"({"Interstitial_retryInterval": 1})";
  game->settings().Set("remote_config.url", "file://" + remote.string());
  game->settings().Set("ads.network.qa_mode", GetParam().mode);
  game->settings().Set("ads.network.headless_close_after_s", 1);
  game.Launch();

  double lastChange = 0;
  int seen = 0;
  while (transitions < kTransitions) {
    game->Step(1.0 / 60);
    if (transitions != seen) {
      seen = transitions;
      lastChange = game->time().unscaledTime;
    }
    ASSERT_LT(game->time().unscaledTime - lastChange, kLongestTransitionSeconds)
        << "stalled after " << transitions << " transitions";
  }
  game.StepSeconds(kLongestTransitionSeconds);
  // One start for the launch, one for each transition's target scene.
  int total = starts["Title"] + starts["Matching"] + starts["Driving"];
  EXPECT_EQ(total, kTransitions + 1);
  EXPECT_EQ(starts["Title"], kTransitions / 3 + 1);
  EXPECT_EQ(starts["Matching"], (kTransitions + 2) / 3);
  EXPECT_EQ(starts["Driving"], (kTransitions + 1) / 3);
  int shown = 0;
  for (auto& l : game.TraceOf("ad")) shown += l["op"] == "opened";
  if (GetParam().adsOpen) EXPECT_GT(shown, 100) << "the soak plays real ads";
  else EXPECT_EQ(shown, 0);
  LoopController::starts = nullptr;
  LoopController::transitions = nullptr;
}

INSTANTIATE_TEST_SUITE_P(QaModes, AdSoakTest,
                         ::testing::Values(SoakCase{"none", true}, SoakCase{"never_load", false},
                                           SoakCase{"fail_all", false}, SoakCase{"never_open", false},
                                           SoakCase{"never_close", true}, SoakCase{"close_twice", true}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
