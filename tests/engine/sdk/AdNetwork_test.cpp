// The ad network stand-in: latency and fill from the seeded random source,
// requests held until the network is up, events raised on its own thread,
// banner sizes by the published rules, the drawn test interstitial with its
// close button, and the QA modes that break each step.
#include "engine/sdk/AdNetwork.h"

#include "engine/backends/Backend.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

using namespace engine;
using testing_support::TestWorld;

namespace {

// Records which events came, and on which thread.
struct Recorder {
  // Guards events and messages, since handlers append to them on the network's thread while the
  // test reads them from its own.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::string> messages;
  std::atomic<int> onMainThread{0};
  // Taken when the Recorder is constructed, so it has to be built on the thread that steps the
  // world for the onMainThread count to mean anything.
  std::thread::id main = std::this_thread::get_id();

  // The returned handler keeps a raw pointer to this recorder, so the recorder must outlive the ad
  // it is attached to. The tests declare it before the ad, which makes the ad go first on the way
  // out. Name and message are pushed under one lock, so events[i] and messages[i] belong to the
  // same callback.
  AdEvent::Handler Note(std::string name) {
    return [this, name](const AdEventArgs& args) {
      std::lock_guard lock(mutex);
      events.push_back(name);
      messages.push_back(args.message);
      if (std::this_thread::get_id() == main) ++onMainThread;
    };
  }
  // Returns a copy made under the lock, so a caller can compare it while further events may still
  // arrive.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// Has to run before LoadAd, or an early event could pass without being recorded.
void Watch(InterstitialAd& ad, Recorder& r) {
  ad.OnAdLoaded() += r.Note("loaded");
  ad.OnAdFailedToLoad() += r.Note("failed");
  ad.OnAdOpening() += r.Note("opening");
  ad.OnAdClosed() += r.Note("closed");
}

class AdNetworkTest : public ::testing::Test {
protected:
  // Narrows the latencies to known bounds so that each test can step just past them:
  // initialisation takes 0.5 s and an answer to a load comes 0.5 to 1.5 s after its request.
  AdNetworkTest() {
    InstallEngineServices(tw.world());
    network().options().minLatencySeconds = 0.5;
    network().options().maxLatencySeconds = 1.5;
    network().options().initLatencySeconds = 0.5;
  }
  AdNetwork& network() { return AdNetwork::Of(tw.world()); }
  void Initialize() {
    network().SetRequestConfiguration(RequestConfigurationBuilder()
                                          .SetTagForChildDirectedTreatment(TagForChildDirectedTreatment::True)
                                          .SetMaxAdContentRating(MaxAdContentRating::G)
                                          .build());
    network().Initialize({});
    // Steps 0.1 s beyond the 0.5 s initialisation latency set in the constructor, so a LoadAd
    // after this helper does not have to wait for the network.
    tw.StepSeconds(0.6);
  }
  std::vector<std::string> AdOps() const {
    std::vector<std::string> ops;
    for (auto& l : tw.TraceOf("ad")) ops.push_back(l["op"]);
    return ops;
  }
  // Presses the close button through the pointer, as a finger would.
  void PressClose() {
    GameObject* close = network().closeButtonObject();
    // A failed ASSERT returns from this helper only and the calling test carries on, so the checks
    // after the press still run.
    ASSERT_NE(close, nullptr);
    auto corners = close->GetComponent<RectTransform>()->GetScreenCorners();
    // Corners 0 and 2 are diagonal opposites, so their average is the middle of the button
    // whatever its size or position.
    Vec2 p = (corners[0] + corners[2]) * 0.5f;
    InputSystem::Of(tw.world()).PointerDown(p.x, p.y);
    // Press and release are put in separate frames so that the input code sees the button held for
    // one frame before it is let go.
    tw.StepFrames(1);
    InputSystem::Of(tw.world()).PointerUp(p.x, p.y);
    tw.StepFrames(1);
  }

  TestWorld tw;
};

TEST_F(AdNetworkTest, EventsAreRaisedOnTheNetworksThreadAndTheFrameWaitsForThem) {
  Initialize();
  Recorder r;
  InterstitialAd ad(tw.world(), "unit-1");
  Watch(ad, r);
  ad.LoadAd({});
  EXPECT_FALSE(ad.IsLoaded());
  tw.StepSeconds(1.6);  // past the longest latency
  EXPECT_EQ(r.Events(), std::vector<std::string>{"loaded"}) << "a full fill loads";
  // The handler compares thread ids as it runs, so zero here together with the recorded "loaded"
  // shows that the event came in on another thread. Events() already holds it when StepSeconds
  // returns, which is the waiting the test name speaks of.
  EXPECT_EQ(r.onMainThread.load(), 0);
  EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(AdNetworkTest, RequestsBeforeTheInitialisationAreHeldAndSentWithTheConfiguration) {
  network().SetRequestConfiguration(RequestConfigurationBuilder()
                                        .SetTagForChildDirectedTreatment(TagForChildDirectedTreatment::True)
                                        .SetMaxAdContentRating(MaxAdContentRating::G)
                                        .build());
  std::atomic<int> initDone{0};
  network().Initialize([&](const InitializationStatus&) { ++initDone; });
  InterstitialAd ad(tw.world(), "unit-early");
  ad.LoadAd({});
  // No time has been stepped yet, so the trace holds the calls alone. The "request" operation is
  // the one that marks a load actually going out.
  EXPECT_EQ(AdOps(), (std::vector<std::string>{"configure", "initialize", "load"})) << "no request yet";
  // Initialisation ends at 0.5 s and releases the held load. The earliest answer is then due at
  // about 1.0 s, so at 0.6 s "request" is still the last traced operation.
  tw.StepSeconds(0.6);
  EXPECT_EQ(initDone.load(), 1);
  auto ads = tw.TraceOf("ad");
  ASSERT_EQ(ads.back()["op"], "request");
  EXPECT_EQ(ads.back()["unit"], "unit-early");
  EXPECT_EQ(ads.back()["format"], "interstitial");
  EXPECT_EQ(ads.back()["child_directed"], true);
  EXPECT_EQ(ads.back()["max_rating"], "G");
  // The clock now stands at 2.2 s, past the latest possible answer at about 2.0 s (0.5 s of
  // initialisation plus 1.5 s of latency).
  tw.StepSeconds(1.6);
  EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(AdNetworkTest, TheSameSeedGivesTheSameFramesAndFills) {
  // Builds a separate world for each run so that only the seed differs. The fixture's world and
  // its narrowed latencies play no part here.
  auto run = [](unsigned long long seed) {
    TestWorld w({.seed = seed, .useDataDir = false});
    auto& n = AdNetwork::Of(w.world());
    n.options().fill = 0.5;
    n.Initialize({});
    // Holds the ads through the stepping below, since an ad destroyed early would not report its
    // result. Declared after the world, they are also destroyed before it.
    std::vector<std::unique_ptr<InterstitialAd>> ads;
    for (const char* unit : {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7"}) {
      ads.push_back(std::make_unique<InterstitialAd>(w.world(), unit));
      ads.back()->LoadAd({});
    }
    w.StepSeconds(3);
    std::vector<std::string> out;
    for (auto& l : w.TraceOf("ad"))
      if (l["op"] == "loaded" || l["op"] == "failed") {
        // Each entry joins unit, outcome and the trace's "f" value, so two runs compare equal only
        // if outcomes, timing and order all agree.
        std::ostringstream line;
        line << l["unit"].get<std::string>() << ":" << l["op"].get<std::string>() << "@" << l["f"];
        out.push_back(line.str());
      }
    return out;
  };
  auto a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a.size(), 8u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c) << "another seed, other latencies";
  // With fill at 0.5 the eight loads must include both outcomes. A count of 0 or 8 would mean that
  // the equal runs above had compared only one kind of result.
  int failed = 0;
  for (auto& s : a) failed += s.find(":failed") != std::string::npos;
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, 8);
}

// The banner sizes follow the network's published rules.
TEST(AdNetworkSizes, AdaptiveAndFullWidthBannersTakeTheirHeightsFromTheScreen) {
  // The adaptive heights agree with width * 50 / 320, rounded and held to 90: 360 gives 56.25, so
  // 56; 390 gives 60.9, so 61; 768 would give 120, so 90. Pixels divided by dp give each device's
  // density, such as 150 / 50 = 3 for the phone.
  struct Case {
    const char* device;
    int widthDp;
    int adaptiveHeightDp, fullWidthHeightDp;
    float fullWidthPixels;
  };
  for (Case c : {Case{"android-phone", 360, 56, 50, 150}, Case{"android-tablet", 768, 90, 90, 180},
                 Case{"iphone", 390, 61, 90, 270}, Case{"desktop", 320, 50, 90, 90}}) {
    TestWorld tw({.device = c.device, .useDataDir = false});
    auto& n = AdNetwork::Of(tw.world());
    AdSize adaptive = n.AnchoredAdaptiveBannerSizeForPortrait(c.widthDp);
    EXPECT_EQ(adaptive.kind, AdSize::Kind::AnchoredAdaptive) << c.device;
    EXPECT_EQ(adaptive.width, c.widthDp) << c.device;
    EXPECT_EQ(adaptive.height, c.adaptiveHeightDp) << c.device;
    AdSize full = n.FullWidthBannerSize();
    EXPECT_EQ(full.kind, AdSize::Kind::FullWidth) << c.device;
    EXPECT_EQ(full.height, c.fullWidthHeightDp) << c.device;
    EXPECT_FLOAT_EQ(n.HeightInPixels(full), c.fullWidthPixels) << c.device;
    EXPECT_FLOAT_EQ(n.WidthInPixels(full), float(tw->device().width)) << c.device;
  }
}

TEST_F(AdNetworkTest, ABannerKnowsItsHeightOnlyOnceLoadedAndHidesAndShows) {
  Initialize();
  BannerView banner(tw.world(), "banner-1", network().AnchoredAdaptiveBannerSizeForPortrait(360), AdPosition::Bottom);
  banner.LoadAd({});
  EXPECT_EQ(banner.GetHeightInPixels(), 0);
  tw.StepSeconds(1.6);
  EXPECT_FLOAT_EQ(banner.GetHeightInPixels(), 168) << "56 dp at density 3";
  banner.Hide();
  banner.Show();
  banner.Destroy();
  auto ops = AdOps();
  // Compares just the tail, because the trace also holds the configure, initialize, load and
  // request operations that came before.
  EXPECT_EQ(std::vector<std::string>(ops.end() - 4, ops.end()),
            (std::vector<std::string>{"loaded", "hide", "show", "destroy"}));
}

TEST_F(AdNetworkTest, AShownInterstitialCoversTheScreenAndItsCloseButtonComesWithinFiveSeconds) {
  // As late as the rule allows.
  network().options() = AdNetworkOptions::FromSettings([] {
    Settings s;
    s.Set("ads.network.close_button_after_s", 5);
    s.Set("ads.network.headless_close_after_s", 60);
    return s;
  }());
  // The setting of 5 sits exactly on the upper limit and must be accepted as it is. The assignment
  // above replaces the whole options object, including the latencies from the fixture's
  // constructor, and its 60 s headless close keeps the ad from closing by itself before the button
  // is pressed.
  EXPECT_DOUBLE_EQ(network().options().closeButtonSeconds, AdNetworkOptions::kMaxCloseButtonSeconds);
  Initialize();
  Recorder r;
  InterstitialAd ad(tw.world(), "unit-show");
  Watch(ad, r);
  ad.LoadAd({});
  tw.StepSeconds(2.1);
  ad.Show();
  EXPECT_FALSE(ad.IsLoaded()) << "a shown ad is spent";
  // The extra 0.05 s carries the clock just past the opening. The button's delay is then probed
  // from both sides: 4.9 s more makes about 4.95 s on screen, with no button yet, and another 0.15
  // s makes about 5.1 s, past the limit of 5.
  tw.StepSeconds(network().options().openLatencySeconds + 0.05);
  EXPECT_TRUE(network().interstitialOnScreen());
  EXPECT_EQ(r.Events(), (std::vector<std::string>{"loaded", "opening"}));
  // Every touch lands on the ad, nothing of the game lies in reach.
  PointerHit hit = InputSystem::Of(tw.world()).Raycast({10, 10});
  ASSERT_NE(hit.object, nullptr);
  EXPECT_EQ(hit.object->name(), "Backdrop");
  tw.StepSeconds(4.9);
  EXPECT_FALSE(network().closeButtonShown());
  tw.StepSeconds(0.15);
  EXPECT_TRUE(network().closeButtonShown());
  PressClose();
  EXPECT_FALSE(network().interstitialOnScreen());
  // The overlay is gone right after the press, but the closed event follows with its own latency,
  // so time has to pass before it is checked.
  tw.StepSeconds(0.3);
  EXPECT_EQ(r.Events(), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(AdNetworkTest, HeadlessTheInterstitialClosesByItselfAfterTheSetTime) {
  network().options().headlessCloseSeconds = 6;
  Initialize();
  Recorder r;
  InterstitialAd ad(tw.world(), "unit-self");
  Watch(ad, r);
  ad.LoadAd({});
  tw.StepSeconds(2.1);
  ad.Show();
  // Counted from the opening, the ad is checked at 5.9 s and again at 6.1 s, on either side of the
  // 6 s set above.
  tw.StepSeconds(network().options().openLatencySeconds + 5.9);
  EXPECT_TRUE(network().interstitialOnScreen());
  tw.StepSeconds(0.2);
  EXPECT_FALSE(network().interstitialOnScreen());
  tw.StepSeconds(0.3);
  EXPECT_EQ(r.Events().back(), "closed");
}

struct QaCase {
  const char* name;
  AdQaMode mode;
  // Compared as a whole sequence, so a missing, extra or repeated event fails the case.
  std::vector<std::string> events;  // after a load, a show and the close
  bool overlayShown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes, so it must stay in the namespace of QaCase.
void PrintTo(const QaCase& c, std::ostream* os) { *os << c.name; }

class AdNetworkQaTest : public AdNetworkTest, public ::testing::WithParamInterface<QaCase> {};

TEST_P(AdNetworkQaTest, EachModeBreaksItsOwnStep) {
  const QaCase& c = GetParam();
  network().options().qaMode = c.mode;
  Initialize();
  Recorder r;
  InterstitialAd ad(tw.world(), "unit-qa");
  Watch(ad, r);
  ad.LoadAd({});
  tw.StepSeconds(2.1);
  // Called in each mode, even where nothing has loaded. For never_load and fail_all the expected
  // result is then no overlay and no opening event.
  ad.Show();
  tw.StepSeconds(1);
  EXPECT_EQ(network().interstitialOnScreen(), c.overlayShown);
  tw.StepSeconds(8);  // the headless close, and what follows it
  EXPECT_EQ(r.Events(), c.events);
  // Holds for never_close too: that mode withholds the closed event, not the removal of the
  // overlay.
  EXPECT_FALSE(network().interstitialOnScreen());
  if (c.mode == AdQaMode::FailEveryLoad) {
    EXPECT_EQ(r.messages[0], "LoadAdError(code: 3, message: No fill., domain: com.kavuri.ads)");
  }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, AdNetworkQaTest,
    ::testing::Values(QaCase{"none", AdQaMode::None, {"loaded", "opening", "closed"}, true},
                      QaCase{"never_load", AdQaMode::NeverLoad, {}, false},
                      QaCase{"fail_all", AdQaMode::FailEveryLoad, {"failed"}, false},
                      QaCase{"never_open", AdQaMode::NeverOpen, {"loaded"}, false},
                      QaCase{"never_close", AdQaMode::NeverClose, {"loaded", "opening"}, true},
                      QaCase{"close_twice", AdQaMode::CloseTwice, {"loaded", "opening", "closed", "closed"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdNetworkSettings, QaModesComeFromTheSettings) {
  Settings s;
  s.Set("ads.network.qa_mode", "close_twice");
  AdNetworkOptions o = AdNetworkOptions::FromSettings(s);
  EXPECT_EQ(o.qaMode, AdQaMode::CloseTwice);
  for (const char* name : {"none", "never_load", "fail_all", "never_open", "never_close", "close_twice"})
    EXPECT_EQ(ToString(*AdQaModeFromString(name)), std::string(name));
  // An unknown name yields an empty result, not a fallback mode.
  EXPECT_FALSE(AdQaModeFromString("sometimes"));
}

// Each number is read in its range: one outside it, or not a number, is a
// warning with its key and range, and the default stands. A close latency
// of 1e308 once meant an ad that never reported its close, fill 5 a silent 1.
TEST(AdNetworkSettings, EachNumberOutsideItsRangeIsTheDefaultWithAWarning) {
  struct Case {
    const char* assignment;  // as --set gives it
    // A pointer to member, so that one loop can check a different option in each case.
    double AdNetworkOptions::*field;
    double expected;
    const char* warning;  // empty: none
  };
  // Expected values come from a default-constructed object, so the table still holds when a
  // default changes. The latency_max_s=0.1 case is the odd one: 0.1 is within 0 to 60 but below
  // the minimum, so the maximum becomes the default minimum, not its own default.
  const AdNetworkOptions defaults;
  const Case cases[] = {
      {"fill=0.25", &AdNetworkOptions::fill, 0.25, ""},
      {"fill=5", &AdNetworkOptions::fill, defaults.fill, "ads.network.fill = 5 is not a number from 0 to 1"},
      {"fill=-0.5", &AdNetworkOptions::fill, defaults.fill, "ads.network.fill = -0.5 is not a number from 0 to 1"},
      {"fill=x", &AdNetworkOptions::fill, defaults.fill, "ads.network.fill = \"x\" is not a number from 0 to 1"},
      {"close_latency_s=1e308", &AdNetworkOptions::closeLatencySeconds, defaults.closeLatencySeconds,
       "ads.network.close_latency_s = 1e+308 is not a number from 0 to 60"},
      {"open_latency_s=8", &AdNetworkOptions::openLatencySeconds, 8, ""},
      {"open_latency_s=-1", &AdNetworkOptions::openLatencySeconds, defaults.openLatencySeconds,
       "ads.network.open_latency_s = -1 is not a number from 0 to 60"},
      {"init_latency_s=true", &AdNetworkOptions::initLatencySeconds, defaults.initLatencySeconds,
       "ads.network.init_latency_s = true is not a number from 0 to 60"},
      {"latency_min_s=61", &AdNetworkOptions::minLatencySeconds, defaults.minLatencySeconds,
       "ads.network.latency_min_s = 61 is not a number from 0 to 60"},
      {"latency_max_s=0.1", &AdNetworkOptions::maxLatencySeconds, defaults.minLatencySeconds,
       "latency_max_s is below latency_min_s"},
      {"close_button_after_s=9", &AdNetworkOptions::closeButtonSeconds, defaults.closeButtonSeconds,
       "ads.network.close_button_after_s = 9 is not a number from 0 to 5"},
      {"headless_close_after_s=4000", &AdNetworkOptions::headlessCloseSeconds, defaults.headlessCloseSeconds,
       "ads.network.headless_close_after_s = 4000 is not a number from 0 to 3600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Must exist before FromSettings runs, as the warnings are logged there. A new capture and new
    // settings for each case keep one case's warning from satisfying another.
    testing_support::LogCapture log;
    Settings s;
    ASSERT_TRUE(s.ApplyOverride(std::string("ads.network.") + c.assignment));
    EXPECT_DOUBLE_EQ(AdNetworkOptions::FromSettings(s).*c.field, c.expected);
    // Tests the first character, which is the terminating zero for an empty string. Such a case
    // must log nothing at all, not merely lack a certain warning.
    if (*c.warning) {
      EXPECT_TRUE(log.Contains(c.warning)) << "no warning saying " << c.warning;
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

TEST_F(AdNetworkTest, ADestroyedAdRaisesNothingMore) {
  Initialize();
  Recorder r;
  auto ad = std::make_unique<InterstitialAd>(tw.world(), "unit-gone");
  Watch(*ad, r);
  ad->LoadAd({});
  // Comes while the load is still unanswered. The 2 s that follow outlast the longest latency of
  // 1.5 s, so an answer that still got through would show up in the recorder or as an operation
  // after "destroy". The object itself stays alive, so this tests Destroy and not the destructor.
  ad->Destroy();
  tw.StepSeconds(2);
  EXPECT_TRUE(r.Events().empty());
  EXPECT_EQ(AdOps().back(), "destroy");
}

}  // namespace
