// The access log against a real server on 127.0.0.1: the positional query,
// the JP and EN paths, the 60-minute check on the stored local time, the
// answers and the time-out that are only logged, and the missing Java helper
// of a desktop profile.
#include "game/services/KavuriAccessLogger.h"

#include "engine/net/HttpClient.h"
#include "engine/net/WallClock.h"
#include "engine/sdk/JavaBridge.h"
#include "game/services/ServiceTemplates.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


using Kavuri::Helper::KavuriAccessLogger::KavuriAccessLogger;
using testing_support::LocalHttpServer;
using testing_support::StepUntil;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSendTime = "prefKeySendLogInterval";

class AccessLoggerTest : public ::testing::Test {
protected:
  LocalHttpServer server;
  std::unique_ptr<testing_support::TestWorld> tw;

  void SetUp() override { Launch("Japanese"); }

  // A fresh installation: the logger is made before the first frame and
  // sends on it.
  void Launch(const std::string& language, const std::string& device = "android-phone") {
    tw = std::make_unique<testing_support::TestWorld>(
        testing_support::TestWorldOptions{.device = device, .language = language});
    Prepare();
  }
  // The next launch of the same installation.
  void Relaunch() {
    tw->Restart();
    Prepare();
  }
  void Prepare() {
    engine::World& w = tw->world();
    w.settings().Set("access_log.base_url", server.base());
    w.settings().Set("app.package_name", "com.kavuri.android.pondra");
    w.settings().Set("app.version_code", 12);
    w.device().country = "JP";
    Kavuri::Pondra::RegisterServiceTemplates(w);
    w.Instantiate("KavuriAccessLogger");
  }
  engine::World& world() { return tw->world(); }
  testing_support::LogCapture& log() { return tw->log(); }
  engine::WallClock::TimePoint Now() { return engine::WallClock::Of(world()).Now(); }

  // Runs frames until the request's answer (or error) has been logged: the
  // frame its simulated latency gives it waits for the server.
  void WaitForTheAnswer(int requests) {
    ASSERT_TRUE(StepUntil(world(), [&] { return engine::HttpClient::Of(world()).pendingTransfers() == 0; }));
    world().StepFrames(3);
    ASSERT_EQ(server.requestCount(), requests);
  }
  // A trip to the background and back, `minutes` long on the calendar.
  void BackgroundFor(double minutes) {
    world().SetApplicationPaused(true);
    world().AdvanceRealTime(minutes * 60);
    world().SetApplicationPaused(false);
  }
  void UseHelper(std::string id, std::string country) {
    engine::JavaClassDefinition helper;
    helper.statics = std::make_shared<engine::JavaObject>(engine::JavaBridge::kAccessLogUtilityClass);
    helper.statics->DefineMethod("getUserId", [id](const engine::JavaArgs&) -> engine::JavaValue { return id; });
    helper.statics->DefineMethod("getCountry", [country](const engine::JavaArgs&) -> engine::JavaValue { return country; });
    engine::JavaBridge::Of(world()).RegisterClass(engine::JavaBridge::kAccessLogUtilityClass, helper);
  }
};

TEST_F(AccessLoggerTest, TheFirstLaunchSendsOnceAndStoresTheLocalTimeOfTheSend) {
  EXPECT_EQ(server.requestCount(), 0);  // not before the first frame
  world().StepFrames(1);
  EXPECT_EQ(log().Count("SendLog"), 1);
  std::string stored = world().prefs().GetString(kSendTime);
  EXPECT_THAT(stored, testing::MatchesRegex("[0-9]{17}")) << stored;
  EXPECT_EQ(stored, KavuriAccessLogger::FormatLocalTime(Now()));
  WaitForTheAnswer(1);

  std::string id = engine::JavaBridge::Of(world()).UserId();
  std::string url = server.url("/apps_settings/and/ad/PondraJP?" + id + "&JP&12");
  EXPECT_EQ(server.requests()[0].target, "/apps_settings/and/ad/PondraJP?" + id + "&JP&12");
  EXPECT_EQ(log().Count(url), 1);
  EXPECT_EQ(log().Count("Response Code:200"), 1);
  EXPECT_EQ(log().Count("{}"), 1);  // the body, as text
  auto http = tw->TraceOf("http");
  ASSERT_EQ(http.size(), 1u);
  EXPECT_EQ(http[0]["url"], url);
  EXPECT_EQ(world().Find("KavuriAccessLogger")->scene(), world().persistentScene());
}

TEST_F(AccessLoggerTest, OtherLanguagesUseTheEnglishPath) {
  Launch("English");
  world().StepFrames(1);
  WaitForTheAnswer(1);
  EXPECT_EQ(server.requests()[0].target.rfind("/apps_settings/and/ad/PondraEN?", 0), 0u);
  EXPECT_EQ(KavuriAccessLogger::kAndroidAdFlagURL_EN.Get(), server.base() + "/apps_settings/and/ad/PondraEN");
  EXPECT_EQ(KavuriAccessLogger::kPadAdFlagURL_JP.Get(), server.base() + "/apps_settings/ipa/ad/PondraPadJP");
  EXPECT_EQ(KavuriAccessLogger::kPhoneAdFlagURL_EN.Get(), server.base() + "/apps_settings/ipn/ad/PondraEN");
}

TEST_F(AccessLoggerTest, TheQueryIsTheThreeFieldsInOrderAndNothingElse) {
  UseHelper("u1", "JP");
  world().StepFrames(1);
  WaitForTheAnswer(1);
  EXPECT_EQ(server.requests()[0].target, "/apps_settings/and/ad/PondraJP?u1&JP&12");
  EXPECT_EQ(log().Count(KavuriAccessLogger::kAndroidAdFlagURL_JP.Get() + "?u1&JP&12"), 1);
}

TEST_F(AccessLoggerTest, ValuesThatAreValidInAUrlStandAsTheyComeAndTheRestIsEncoded) {
  UseHelper("id=u1%41", "a b#c\x01");
  world().StepFrames(1);
  WaitForTheAnswer(1);
  EXPECT_EQ(server.requests()[0].target, "/apps_settings/and/ad/PondraJP?id=u1%41&a%20b%23c%01&12");
}

TEST_F(AccessLoggerTest, HttpErrorStatusesAreLoggedWithTheirBody) {
  server.SetMode(LocalHttpServer::Mode::ServerError);
  world().StepFrames(1);
  WaitForTheAnswer(1);
  EXPECT_EQ(log().Count("Response Code:500"), 1);
  EXPECT_EQ(log().Count("server error"), 1);
  server.SetMode(LocalHttpServer::Mode::NotFound);
  BackgroundFor(61);
  WaitForTheAnswer(2);
  EXPECT_EQ(log().Count("Response Code:404"), 1);
}

TEST_F(AccessLoggerTest, ASilentServerEndsInTheNetworkErrorAndIsNotAskedAgainBeforeTheInterval) {
  engine::HttpClient::Of(world()).SetMaxTimeout(1);  // the 10 s time-out, shortened for the test
  server.SetMode(LocalHttpServer::Mode::Hang);
  world().StepFrames(1);  // sent on the first frame: it times out 1 s later on the simulated clock
  world().StepFrames(59);
  EXPECT_FALSE(log().Contains("timed out"));
  world().StepFrames(1);
  EXPECT_TRUE(log().Contains("timed out"));
  EXPECT_EQ(log().Count("Response Code:0"), 0);
  EXPECT_FALSE(log().Contains("Response Code:"));
  BackgroundFor(1);
  world().StepFrames(30);
  EXPECT_EQ(log().Count("SendLog"), 2);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(AccessLoggerTest, AResume59MinutesLaterSendsNothingAnd60MinutesLaterSends) {
  world().StepFrames(1);
  WaitForTheAnswer(1);
  std::string first = world().prefs().GetString(kSendTime);
  BackgroundFor(59);
  world().StepFrames(5);
  EXPECT_EQ(log().Count("SendLog"), 2);
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(world().prefs().GetString(kSendTime), first);
  BackgroundFor(1);
  std::string resumedAt = KavuriAccessLogger::FormatLocalTime(Now());
  WaitForTheAnswer(2);
  EXPECT_EQ(log().Count("SendLog"), 3);
  EXPECT_EQ(world().prefs().GetString(kSendTime), resumedAt);
}

// Each row: the stored send time relative to now, and whether a send follows.
struct IntervalCase {
  const char* name;
  std::chrono::milliseconds storedBeforeNow;
  bool sends;
};
// Test names and failure messages show the case by its name.
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class AccessLogIntervalTest : public AccessLoggerTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(AccessLogIntervalTest, TheSixtyMinuteCheckOnTheStoredTime) {
  // Held back on the first frame by a send time ahead of the clock...
  world().prefs().SetString(kSendTime, KavuriAccessLogger::FormatLocalTime(Now() + 10min));
  world().StepFrames(1);
  ASSERT_EQ(log().Count("SendLog"), 1);
  // ...then the case's send time, and a resume at this very moment.
  std::string stored = KavuriAccessLogger::FormatLocalTime(Now() - GetParam().storedBeforeNow);
  world().prefs().SetString(kSendTime, stored);
  BackgroundFor(0);
  EXPECT_EQ(log().Count("SendLog"), 2);
  if (GetParam().sends) {
    WaitForTheAnswer(1);
    EXPECT_NE(world().prefs().GetString(kSendTime), stored);
  } else {
    world().StepFrames(5);  // past the latency a request would have ended with
    EXPECT_TRUE(tw->TraceOf("http").empty());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(world().prefs().GetString(kSendTime), stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, AccessLogIntervalTest,
    ::testing::Values(IntervalCase{"justUnder60Minutes", std::chrono::milliseconds(60 * 60 * 1000 - 1), false},
                      IntervalCase{"exactly60Minutes", std::chrono::milliseconds(60 * 60 * 1000), true},
                      IntervalCase{"aDayAgo", std::chrono::milliseconds(24 * 3600 * 1000), true},
                      IntervalCase{"inTheFuture", std::chrono::milliseconds(-30 * 60 * 1000), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccessLoggerTest, AStoredTimeInTheFutureHoldsBackUntilTheClockIsSixtyMinutesPastIt) {
  world().prefs().SetString(kSendTime, KavuriAccessLogger::FormatLocalTime(Now() + 30min));
  world().StepFrames(1);
  BackgroundFor(89);
  world().StepFrames(5);
  EXPECT_EQ(server.requestCount(), 0);
  BackgroundFor(1.01);
  WaitForTheAnswer(1);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(AccessLoggerTest, AnUnparsableStoredTimeCountsAsNoneAndIsOverwritten) {
  for (const char* stored : {"2024-05-01 10:00", "2024023012000000", "20240230120000000", "x0240501120000000"}) {
    world().prefs().SetString(kSendTime, stored);
    EXPECT_FALSE(KavuriAccessLogger::ParseLocalTime(stored)) << stored;
  }
  world().StepFrames(1);
  WaitForTheAnswer(1);
  EXPECT_THAT(world().prefs().GetString(kSendTime), testing::MatchesRegex("[0-9]{17}"));
}

TEST_F(AccessLoggerTest, ASecondLaunchAtOnceSendsNoLog) {
  world().StepFrames(1);
  WaitForTheAnswer(1);
  Relaunch();
  world().StepFrames(5);
  EXPECT_EQ(log().Count("SendLog"), 2);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(AccessLoggerTest, OnADesktopTheMissingJavaHelperEndsTheSendAfterTheTimeIsRecorded) {
  Launch("Japanese", "desktop");
  world().StepFrames(5);
  EXPECT_EQ(log().Count("SendLog"), 1);
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_TRUE(log().Contains("java.lang.ClassNotFoundException: com.kavuri.util.KavuriAccessLogUtility"));
  EXPECT_FALSE(world().prefs().GetString(kSendTime).empty());
  EXPECT_EQ(world().runningTaskCount(), 0);
}

}  // namespace
