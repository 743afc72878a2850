// The game's remote configuration: the sixteen defaults, the end callback
// once on the main thread for every outcome of the fetch, values that fall
// back to their defaults, the dump, the debug path and the single instance.
#include "game/services/FirebaseRemoteConfigVariables.h"

#include "engine/net/WallClock.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "game/services/ServiceTemplates.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;
using testing_support::LocalHttpServer;
using testing_support::StepUntil;
using namespace std::chrono_literals;

namespace {

// These tests run a FirebaseRemoteConfigVariables component in a simulated world against a local
// HTTP server whose mode and body decide how a fetch ends. The fixture points the settings at that
// server and creates the component; FetchAndWaitForTheEnd() starts a fetch and steps frames until
// the end callback has come, and FetchLog() then gives the lines to compare. The text below is the
// whole dump with each default in force, and it is compared for equality, so a changed default,
// order or spelling has to be changed here too.
const std::string kDefaultDump =
    "FirebaseRemoteConfigVariables...\n"
    "Banner_on: True\n"
    "Banner_adaptive: False\n"
    "Banner_useTestId: False\n"
    "Interstitial_on: True\n"
    "Interstitial_startCount: 3\n"
    "Interstitial_retryInterval: 50\n"
    "Interstitial_useTestId: False\n"
    "ReviewRequest_on: True\n"
    "ReviewRequest_iosUseApi: True\n"
    "ReviewRequest_retryInterval: 2880\n"
    "ReviewRequest_startCount: 3\n"
    "ReviewRequest_endCount: 3\n"
    "CommonDialog_contents: {\"isDisplay\": false}\n"
    "TrackingPermissionDialog_on: False\n"
    "TrackingPermissionDialog_type: 0\n"
    "TrackingPermissionDialog_startCount: 2\n";

class RemoteConfigVariablesTest : public ::testing::Test {
protected:
  // Declared before tw so that it is destroyed after it: the world and any transfer still open go
  // first, while the server exists.
  LocalHttpServer server;
  testing_support::TestWorld tw;
  engine::World& world = tw.world();
  FirebaseRemoteConfigVariables* config = nullptr;

  int endCalls = 0;
  bool endOnMainThread = true;
  // The number of log lines when the callback ran; comparing it with a later count shows whether
  // anything was logged afterwards.
  size_t logLinesAtEnd = 0;

  void SetUp() override {
    world.settings().Set("remote_config.url", server.url("/config"));
    // One second keeps the tests with a silent server short. The client holds these values in
    // milliseconds, so the tests below expect 1000 and 3600000.
    world.settings().Set("remote_config.fetch_timeout_s", 1);
    world.settings().Set("remote_config.minimum_fetch_interval_s", 3600);
    Kavuri::Pondra::RegisterServiceTemplates(world);
    config = world.Instantiate("FirebaseRemoteConfigVariables")->GetComponent<FirebaseRemoteConfigVariables>();
  }

  // Starts a fetch and steps the world until its callback has run. The wait ends as soon as
  // endCalls is above 0, so a test that calls this again must first set endCalls back to 0, or it
  // would not wait for the second fetch. A failed ASSERT leaves only this helper, not the test
  // that called it.
  void FetchAndWaitForTheEnd() {
    std::thread::id main = std::this_thread::get_id();
    config->Fetch([this, main] {
      ++endCalls;
      // Joined with the earlier value, so a single call on another thread keeps the flag false.
      endOnMainThread = endOnMainThread && std::this_thread::get_id() == main;
      logLinesAtEnd = tw.log().lines().size();
    });
    ASSERT_TRUE(StepUntil(world, [&] { return endCalls > 0; }));
    // Anything that would come twice has had its chance (2 s of the clock).
    world.StepFrames(120);
  }

  // Keeps the lines that start with the prefix. It matches both the "FirebaseRemoteConfig: ..."
  // status lines and the dump, which starts with "FirebaseRemoteConfigVariables...", so the dump
  // counts as one entry and comes last.
  std::vector<std::string> FetchLog() {
    std::vector<std::string> out;
    for (auto& l : tw.log().lines())
      if (l.text.rfind("FirebaseRemoteConfig", 0) == 0) out.push_back(l.text);
    return out;
  }
};

TEST_F(RemoteConfigVariablesTest, SixteenDefaultsHoldBeforeAnyFetch) {
  EXPECT_EQ(FirebaseRemoteConfigVariables::Instance(), config);
  EXPECT_TRUE(config->Banner_on());
  EXPECT_FALSE(config->Banner_adaptive());
  EXPECT_FALSE(config->Banner_useTestId());
  EXPECT_TRUE(config->Interstitial_on());
  EXPECT_EQ(config->Interstitial_startCount(), 3);
  EXPECT_EQ(config->Interstitial_retryInterval(), 50);
  EXPECT_FALSE(config->Interstitial_useTestId());
  EXPECT_TRUE(config->ReviewRequest_on());
  EXPECT_TRUE(config->ReviewRequest_iosUseApi());
  EXPECT_EQ(config->ReviewRequest_retryInterval(), 2880);
  EXPECT_EQ(config->ReviewRequest_startCount(), 3);
  EXPECT_EQ(config->ReviewRequest_endCount(), 3);
  EXPECT_EQ(config->CommonDialog_contents(), "{\"isDisplay\": false}");
  // The length pins the exact spelling, with one space after the colon: 1 + 11 + 1 + 1 + 5 + 1 =
  // 20.
  EXPECT_EQ(config->CommonDialog_contents().size(), 20u);
  EXPECT_FALSE(config->TrackingPermissionDialog_on());
  EXPECT_EQ(config->TrackingPermissionDialog_type(), 0);
  EXPECT_EQ(config->TrackingPermissionDialog_startCount(), 2);
  // The keys are the property names, and the object survives scene changes.
  EXPECT_EQ(config->KEY_TrackingPermissionDialog_startCount, "TrackingPermissionDialog_startCount");
  EXPECT_EQ(config->gameObject()->scene(), world.persistentScene());
}

// Each row: how the server answers, and the lines the fetch logs before its dump.
struct OutcomeCase {
  const char* name;
  LocalHttpServer::Mode mode;
  std::vector<std::string> logged;
};
// Test names and failure messages show the case by its name.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RemoteConfigOutcomeTest : public RemoteConfigVariablesTest,
                                public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RemoteConfigOutcomeTest, TheEndCallbackComesOnceOnTheMainThreadWithTheDefaultsInForce) {
  server.SetMode(GetParam().mode);
  // A valid object without values: the fetch can succeed while each getter still gives its
  // default.
  server.SetBody("{}");
  FetchAndWaitForTheEnd();
  EXPECT_EQ(endCalls, 1);
  EXPECT_TRUE(endOnMainThread);
  auto logged = FetchLog();
  // The extra entry is the dump. This has to be an ASSERT, because the loop below indexes logged
  // by the expected count.
  ASSERT_EQ(logged.size(), GetParam().logged.size() + 1);
  for (size_t i = 0; i < GetParam().logged.size(); ++i) EXPECT_EQ(logged[i], GetParam().logged[i]);
  EXPECT_EQ(logged.back(), kDefaultDump);
  // Logged before the callback ran.
  EXPECT_EQ(tw.log().lines().size(), logLinesAtEnd);
  EXPECT_TRUE(config->Banner_on());
  EXPECT_EQ(config->Interstitial_startCount(), 3);
}

// An answer that is not JSON logs only the error line, while the HTTP errors and the time-out add
// a line with the reason. The Hang row ends through the one-second time-out set in SetUp().
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteConfigOutcomeTest,
    ::testing::Values(
        OutcomeCase{"emptyConfiguration", LocalHttpServer::Mode::Ok,
                    {"FirebaseRemoteConfig: Fetch completed successfully!",
                     "FirebaseRemoteConfig: Remote data loaded and ready."}},
        OutcomeCase{"notFound", LocalHttpServer::Mode::NotFound,
                    {"FirebaseRemoteConfig: Fetch encountered an error.",
                     "FirebaseRemoteConfig: Fetch failed for unknown reason"}},
        OutcomeCase{"serverError", LocalHttpServer::Mode::ServerError,
                    {"FirebaseRemoteConfig: Fetch encountered an error.",
                     "FirebaseRemoteConfig: Fetch failed for unknown reason"}},
        OutcomeCase{"notJson", LocalHttpServer::Mode::NotJson, {"FirebaseRemoteConfig: Fetch encountered an error."}},
        OutcomeCase{"timeOut", LocalHttpServer::Mode::Hang,
                    {"FirebaseRemoteConfig: Fetch encountered an error.",
                     "FirebaseRemoteConfig: Fetch failed for unknown reason"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands outside the fixture because it needs no server: the connection itself fails, and the
// failure must be logged by the time the callback runs.
TEST(RemoteConfigVariablesOffline, TheFirstLaunchWithoutANetworkStillEndsOnceWithTheDefaults) {
  testing_support::TestWorld tw;
  tw->settings().Set("remote_config.url", "http://127.0.0.1:1/config");  // nothing listens there
  Kavuri::Pondra::RegisterServiceTemplates(tw.world());
  auto* config = tw->Instantiate("FirebaseRemoteConfigVariables")->GetComponent<FirebaseRemoteConfigVariables>();
  int endCalls = 0;
  bool failureLoggedFirst = false;
  config->Fetch([&] {
    ++endCalls;
    failureLoggedFirst = tw.log().Contains("FirebaseRemoteConfig: Fetch failed for unknown reason");
  });
  ASSERT_TRUE(StepUntil(tw.world(), [&] { return endCalls > 0; }));
  tw.StepFrames(5);
  EXPECT_EQ(endCalls, 1);
  EXPECT_TRUE(failureLoggedFirst);
  EXPECT_TRUE(config->Banner_on());
  EXPECT_TRUE(tw.log().Contains(kDefaultDump));
}

TEST_F(RemoteConfigVariablesTest, FetchedValuesAreCurrentByTheEndCallbackAndBadTextsFallBack) {
  // "maybe" is given to two switches with opposite defaults, so falling back to true for one and
  // false for the other shows that the default is used, not a fixed value. The quoted "2" still
  // reads as the number 2.
  server.SetBody(R"({"Banner_on": "maybe", "Banner_adaptive": "maybe", "Interstitial_startCount": "many",
                     "Interstitial_retryInterval": 90, "ReviewRequest_on": false,
                     "TrackingPermissionDialog_type": "2"})");
  bool bannerAtEnd = false;
  long long retryAtEnd = 0;
  config->Fetch([&] {
    // Read inside the callback, because callers may rely on the new values from that moment on,
    // not only some frames later.
    bannerAtEnd = config->Banner_on();
    retryAtEnd = config->Interstitial_retryInterval();
    ++endCalls;
  });
  ASSERT_TRUE(StepUntil(world, [&] { return endCalls > 0; }));
  EXPECT_TRUE(bannerAtEnd);
  EXPECT_EQ(retryAtEnd, 90);
  EXPECT_TRUE(config->Banner_on());
  EXPECT_FALSE(config->Banner_adaptive());
  EXPECT_EQ(config->Interstitial_startCount(), 3);
  EXPECT_FALSE(config->ReviewRequest_on());
  EXPECT_EQ(config->TrackingPermissionDialog_type(), 2);
  // Absent remotely: the default.
  EXPECT_EQ(config->CommonDialog_contents(), "{\"isDisplay\": false}");
  auto dump = FetchLog().back();
  EXPECT_NE(dump.find("Interstitial_retryInterval: 90\n"), std::string::npos);
  EXPECT_NE(dump.find("ReviewRequest_on: False\n"), std::string::npos);
}

TEST_F(RemoteConfigVariablesTest, AThrottledFetchLogsItsEndTimeAndStillEnds) {
  FetchAndWaitForTheEnd();
  // Ten minutes is well within the 3600 s minimum interval, so the next fetch is refused without
  // reaching the server, and the request count stays at 1.
  engine::WallClock::Of(world).Shift(10min);
  endCalls = 0;
  // Without this the lines of the first fetch would be counted with those of the throttled one.
  tw.log().Clear();
  FetchAndWaitForTheEnd();
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(server.requestCount(), 1);
  auto logged = FetchLog();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0], "FirebaseRemoteConfig: Fetch encountered an error.");
  auto end = engine::RemoteConfigClient::Of(world).info().throttledEndTime;
  std::tm f = engine::LocalFields(end);
  char expected[80];
  // The month comes first and the time is local. std::tm counts months from 0 and years from 1900,
  // so tm_mon 4, tm_mday 1 and tm_year 124 print as 05/01/2024.
  std::snprintf(expected, sizeof expected, "FirebaseRemoteConfig: Fetch throttled until %02d/%02d/%04d %02d:%02d:%02d",
                f.tm_mon + 1, f.tm_mday, f.tm_year + 1900, f.tm_hour, f.tm_min, f.tm_sec);
  EXPECT_EQ(logged[1], expected);
}

TEST_F(RemoteConfigVariablesTest, AFetchThatEndsWhileAnotherIsInFlightFindsThePendingStatus) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  auto& client = engine::RemoteConfigClient::Of(world);
  // Started directly on the client, so that a fetch the component knows nothing about is in
  // flight.
  auto slow = client.FetchAsync(0ms);
  // The request must have reached the server while it still hangs; switching the mode earlier
  // could let this one be answered as well.
  ASSERT_TRUE(server.WaitForRequests(1));
  server.SetMode(LocalHttpServer::Mode::Ok);
  FetchAndWaitForTheEnd();
  EXPECT_EQ(endCalls, 1);
  auto logged = FetchLog();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0], "FirebaseRemoteConfig: Fetch completed successfully!");
  // The component's own fetch succeeded, but the client's latest status belongs to the fetch still
  // open, so this line takes the place of "Remote data loaded and ready."
  EXPECT_EQ(logged[1], "FirebaseRemoteConfig: Latest Fetch call still pending.");
}

TEST_F(RemoteConfigVariablesTest, TheDebugPathZeroesTheTimeOutAndFetchesFreshValues) {
  FetchAndWaitForTheEnd();  // a fresh fetch: the default cache age would now throttle
  ASSERT_EQ(server.requestCount(), 1);
  server.SetBody(R"({"Banner_on": false})");
  // Set only after a normal fetch, so the second request below can be put down to the debug path
  // alone.
  config->isDebugBuild = true;
  tw.log().Clear();
  endCalls = 0;
  FetchAndWaitForTheEnd();
  EXPECT_EQ(endCalls, 1);
  EXPECT_TRUE(endOnMainThread);
  EXPECT_EQ(server.requestCount(), 2);
  EXPECT_EQ(engine::RemoteConfigClient::Of(world).settings().fetchTimeoutMs, 0u);
  // The interval keeps its 3600 s, so the fresh request does not come from a changed setting; only
  // the time-out was set to 0.
  EXPECT_EQ(engine::RemoteConfigClient::Of(world).settings().minimumFetchIntervalMs, 3600000u);
  auto logged = FetchLog();
  ASSERT_GE(logged.size(), 3u);
  EXPECT_EQ(logged[0], "FirebaseRemoteConfig: debug mode version check");
  EXPECT_EQ(logged[1], "FirebaseRemoteConfig: Fetch completed successfully!");
  EXPECT_FALSE(config->Banner_on());
}

TEST_F(RemoteConfigVariablesTest, TheNormalPathLeavesTheSettingsAlone) {
  FetchAndWaitForTheEnd();
  EXPECT_EQ(engine::RemoteConfigClient::Of(world).settings().fetchTimeoutMs, 1000u);
  EXPECT_FALSE(tw.log().Contains("debug mode version check"));
}

TEST_F(RemoteConfigVariablesTest, AnEmptyEndCallbackCompletesQuietly) {
  config->Fetch(nullptr);
  // With no callback to wait for, the log tells when the fetch is over: two status lines and the
  // dump make three.
  ASSERT_TRUE(StepUntil(world, [&] { return FetchLog().size() == 3; }));
  world.StepFrames(3);
  EXPECT_EQ(FetchLog().back(), kDefaultDump);
}

TEST_F(RemoteConfigVariablesTest, ASecondInstanceDestroysItsOwnObject) {
  auto* second = world.Instantiate("FirebaseRemoteConfigVariables");
  int before = 0;
  world.ForEachObject([&](engine::GameObject& o) { before += o.name() == "FirebaseRemoteConfigVariables"; });
  // The second object is still there right after Instantiate and is gone one frame later, so code
  // running in between can find both.
  EXPECT_EQ(before, 2);
  world.StepFrames(1);
  int after = 0;
  world.ForEachObject([&](engine::GameObject& o) { after += o.name() == "FirebaseRemoteConfigVariables"; });
  EXPECT_EQ(after, 1);
  EXPECT_NE(second, config->gameObject());
  EXPECT_EQ(FirebaseRemoteConfigVariables::Instance(), config);
  EXPECT_EQ(config->Interstitial_startCount(), 3);
  // The remaining instance must still be able to fetch after the other one has been destroyed.
  FetchAndWaitForTheEnd();
  EXPECT_EQ(endCalls, 1);
}

TEST_F(RemoteConfigVariablesTest, DestroyingTheObjectDuringAFetchDropsTheCallback) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  config->Fetch([&] { ++endCalls; });
  // Makes sure the fetch is really under way before its owner is destroyed.
  ASSERT_TRUE(server.WaitForRequests(1));
  world.DestroyImmediate(config->gameObject());
  // At 60 frames a second this is 1.25 s, so the time-out has passed and a callback that was still
  // held would have run by now.
  world.StepFrames(75);  // past the 1 s time-out of the simulated clock
  EXPECT_EQ(endCalls, 0);
  EXPECT_EQ(FirebaseRemoteConfigVariables::Instance(), nullptr);
}

}  // namespace
