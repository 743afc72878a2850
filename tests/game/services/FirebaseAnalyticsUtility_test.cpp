// The game's analytics: the first launch time in its ticks form, days and
// minutes since it, play time across pause, resume and quit, the status
// texts, the screen shape and the single instance.
#include "game/services/FirebaseAnalyticsUtility.h"

#include "engine/net/WallClock.h"
#include "game/services/ServiceTemplates.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using Kavuri::Helper::Firebase::FirebaseAnalyticsUtility;
using namespace std::chrono_literals;

namespace {

// These tests drive a FirebaseAnalyticsUtility inside a simulated world and read back what it did
// from the stored prefs, the log and the "analytics" trace. A test usually puts a value in the
// prefs or moves the clock, calls a setter or sends a pause, resume or quit, then checks the
// stored text and the last property traced. First launch time and play time are both kept in prefs
// as text, so several tests feed in text that does not parse.
constexpr const char* kFirstBoot = "prefKeyFirstBootDateTimeUTCStr";
constexpr const char* kPlayTime = "prefKeyPlayTimeSeconds";

class AnalyticsUtilityTest : public ::testing::Test {
protected:
  testing_support::TestWorld tw;
  engine::World& world = tw.world();
  // Members are initialised in the order they are declared, and Make() uses world, so this must
  // stay below tw and world.
  FirebaseAnalyticsUtility* analytics = Make();

  FirebaseAnalyticsUtility* Make() {
    world.settings().Set("app.version", "2.3.4");
    // Instantiate finds the object by its template name, so the templates have to be registered
    // first.
    Kavuri::Pondra::RegisterServiceTemplates(world);
    return world.Instantiate("FirebaseAnalyticsUtility")->GetComponent<FirebaseAnalyticsUtility>();
  }
  engine::WallClock::TimePoint Now() { return engine::WallClock::Of(world).Now(); }

  // The last value set for a user property, from the trace.
  std::string Property(const std::string& name) {
    // Stands for a property that was never traced, so that case cannot be mistaken for an empty
    // value.
    std::string value = "<unset>";
    // The loop runs through the whole trace without stopping, so a later value replaces an earlier
    // one.
    for (auto& line : tw.TraceOf("analytics"))
      if (line["kind"] == "property" && line["name"] == name) value = line["value"];
    return value;
  }
};

TEST_F(AnalyticsUtilityTest, TheFirstLaunchStoresItsTimeAsUtcTicksAndReportsZero) {
  engine::WallClock::Of(world).Set(engine::WallClock::TimePoint(std::chrono::seconds(1704067200)));
  analytics->SetUserPropertySinceFirstBoot();
  // 2024-01-01 00:00:00 UTC: 638396640000000000 ticks, with bit 62 set.
  EXPECT_EQ(world.prefs().GetString(kFirstBoot), "5250082658427387904");
  EXPECT_EQ(Property("since_first_boot_days"), "0");
  EXPECT_EQ(Property("since_first_boot_minutes"), "0");
  EXPECT_EQ(tw.log().Count("since_first_boot_days:0"), 1);
  EXPECT_EQ(tw.log().Count("since_first_boot_minutes:0"), 1);
  // Saved at once: a restart reads it back.
  tw.Restart();
  // Read through tw, because the world reference was bound before the restart.
  EXPECT_EQ(tw->prefs().GetString(kFirstBoot), "5250082658427387904");
}

TEST_F(AnalyticsUtilityTest, ALaunchThirtySixHoursLaterIsOneDayAndTwoThousandOneHundredSixtyMinutes) {
  // 36 hours hold one whole day, the other 12 hours being dropped, and 36 * 60 = 2160 minutes.
  world.prefs().SetString(kFirstBoot, FirebaseAnalyticsUtility::ToStoredUtc(Now() - 36h));
  analytics->SetUserPropertySinceFirstBoot();
  EXPECT_EQ(Property("since_first_boot_days"), "1");
  EXPECT_EQ(Property("since_first_boot_minutes"), "2160");
  EXPECT_EQ(tw.log().Count("since_first_boot_minutes:2160"), 1);
}

TEST_F(AnalyticsUtilityTest, AStoredNumberThatIsNoTimeCountsAsAFirstLaunchAndIsRewritten) {
  // A word, a fraction, a negative number and a number too large for 64 bits: each has to be
  // refused by the parser, not cut down to something usable.
  for (const char* stored : {"yesterday", "12.5", "-1", "99999999999999999999"}) {
    world.prefs().SetString(kFirstBoot, stored);
    analytics->SetUserPropertySinceFirstBoot();
    EXPECT_EQ(Property("since_first_boot_days"), "0") << stored;
    auto rewritten = FirebaseAnalyticsUtility::FromStoredUtc(world.prefs().GetString(kFirstBoot));
    ASSERT_TRUE(rewritten) << stored;
    EXPECT_LT(std::chrono::abs(*rewritten - Now()), 1ms) << stored;
  }
}

TEST_F(AnalyticsUtilityTest, TheTicksFormRoundTripsAndTheKindBitsAreIgnored) {
  // The instant ends in 789 ms, so the round trip also shows that the part below a second is kept.
  auto t = engine::WallClock::TimePoint(std::chrono::milliseconds(1714566896789));
  std::string stored = FirebaseAnalyticsUtility::ToStoredUtc(t);
  EXPECT_EQ(FirebaseAnalyticsUtility::FromStoredUtc(stored), t);
  // Bit 62 clear (a time of no stated kind, neither UTC nor local) reads as the same instant.
  long long ticks = std::stoll(stored) & ~(1LL << 62);
  EXPECT_EQ(FirebaseAnalyticsUtility::FromStoredUtc(std::to_string(ticks)), t);
}

struct PlayTimeCase {
  const char* stored;
  const char* minutes;
};
// Test names and failure messages show the case by its name.
void PrintTo(const PlayTimeCase& c, std::ostream* os) { *os << "stored " << c.stored; }

// WithParamInterface adds only the parameter, since the fixture already derives from Test; each
// row gets its own world with empty play time.
class PlayTimeTest : public AnalyticsUtilityTest, public ::testing::WithParamInterface<PlayTimeCase> {};

TEST_P(PlayTimeTest, StoredSecondsAreReportedInWholeMinutes) {
  world.prefs().SetString(kPlayTime, GetParam().stored);
  analytics->SetUserPropertyPlayTime();
  EXPECT_EQ(Property("play_time_minutes"), GetParam().minutes);
}

// Minutes are rounded down: 59 / 60 gives 0, 119 / 60 gives 1 and 120 / 60 gives 2. Text that is
// no number counts as 0 seconds.
INSTANTIATE_TEST_SUITE_P(Seconds, PlayTimeTest,
                         ::testing::Values(PlayTimeCase{"0", "0"}, PlayTimeCase{"59", "0"}, PlayTimeCase{"119", "1"},
                                           PlayTimeCase{"120", "2"}, PlayTimeCase{"not a number", "0"}));

TEST_F(AnalyticsUtilityTest, AbsentPlayTimeIsZero) {
  analytics->SetUserPropertyPlayTime();
  EXPECT_EQ(Property("play_time_minutes"), "0");
  EXPECT_EQ(tw.log().Count("play_time_secs:0"), 1);
}

TEST_F(AnalyticsUtilityTest, APauseAt90Point9SecondsAdds90AndTheResumeRestartsTheStretch) {
  world.StepSeconds(90.9);
  world.SetApplicationPaused(true);
  // The fraction is dropped before storing, so 90.9 s becomes 90, and 90 / 60 is reported as 1
  // minute.
  EXPECT_EQ(world.prefs().GetString(kPlayTime), "90");
  EXPECT_EQ(Property("play_time_minutes"), "1");
  EXPECT_EQ(tw.log().Count("play_time_secs:90"), 1);

  world.AdvanceRealTime(600);  // ten minutes in the background count for nothing
  world.SetApplicationPaused(false);
  world.StepSeconds(30);
  world.Quit();
  // The 30 s after the resume are added to the stored 90, giving 120. Had the stretch not
  // restarted at the resume, the 600 s in the background would be in the sum too.
  EXPECT_EQ(world.prefs().GetString(kPlayTime), "120");
  EXPECT_EQ(Property("play_time_minutes"), "2");
  tw.Restart();
  EXPECT_EQ(tw->prefs().GetString(kPlayTime), "120");
}

TEST_F(AnalyticsUtilityTest, AnUnparsableStoredPlayTimeIsCountedFromZero) {
  world.prefs().SetString(kPlayTime, "lots");
  world.StepSeconds(61.5);
  world.SetApplicationPaused(true);
  EXPECT_EQ(world.prefs().GetString(kPlayTime), "61");
}

TEST_F(AnalyticsUtilityTest, APlayTimeAtTheLimitOfItsIntegerStaysThere) {
  // This is 7 below the largest signed 64-bit value. Adding the 10 whole seconds played would pass
  // it by 3, so the sum is held at the limit instead of wrapping to a negative number.
  world.prefs().SetString(kPlayTime, "9223372036854775800");
  world.StepSeconds(10.5);
  world.SetApplicationPaused(true);
  EXPECT_EQ(world.prefs().GetString(kPlayTime), "9223372036854775807");
  // 9223372036854775807 / 60, rounded down.
  EXPECT_EQ(Property("play_time_minutes"), "153722867280912930");
  EXPECT_TRUE(tw.log().Contains("play_time_secs is at its limit 9223372036854775807"));
}

TEST_F(AnalyticsUtilityTest, StatusTexts) {
  // Both 0 and the unlisted 7 give "notDetermined", while -1 has a text of its own.
  const std::pair<int, const char*> cases[] = {{0, "notDetermined"}, {7, "notDetermined"}, {-1, "undefined"},
                                               {1, "restricted"},     {2, "denied"},        {3, "authorized"}};
  for (auto [status, text] : cases) {
    analytics->SetUserPropertyATTStatus(status);
    EXPECT_EQ(Property("current_att_status"), text) << status;
    analytics->LogEventATTDialogCallback(status);
    // back() is the event only because it is read right after the call that logs it.
    auto event = tw.TraceOf("analytics").back();
    EXPECT_EQ(event["name"], "ATTDialogCallback");
    EXPECT_EQ(event["params"], (nlohmann::json{{"att_status", text}})) << status;
  }
}

TEST_F(AnalyticsUtilityTest, TheAspectRatioIsWidthOverHeightAndAZeroHeightSetsNothing) {
  analytics->SetUserPropertyAspectRatio();
  // 0.5625 is 9 / 16, the shape of the test device before its size is changed below.
  EXPECT_EQ(Property("aspect_ratio"), "0.5625");
  world.device().width = 1080;
  world.device().height = 2340;
  analytics->SetUserPropertyAspectRatio();
  EXPECT_EQ(Property("aspect_ratio"), "0.46153846");
  // Property() would go on returning the earlier 0.46153846, so only the length of the trace can
  // show that a zero height sent nothing.
  size_t before = tw.TraceOf("analytics").size();
  world.device().height = 0;
  analytics->SetUserPropertyAspectRatio();
  EXPECT_EQ(tw.TraceOf("analytics").size(), before);
}

TEST_F(AnalyticsUtilityTest, VersionReviewAndSystemVersionValues) {
  analytics->SetUserPropertyAppVersion();
  EXPECT_EQ(Property("app_version"), "2.3.4");
  analytics->SetUserPropertyIOSVersion(14.5f);
  EXPECT_EQ(Property("ios_version"), "14.5");
  analytics->SetUserPropertyReviewRequestLater();
  EXPECT_EQ(Property("review_request"), "later");
  analytics->SetUserPropertyReviewRequestNever();
  EXPECT_EQ(Property("review_request"), "never");
  analytics->SetUserPropertyReviewRequestYes();
  EXPECT_EQ(Property("review_request"), "yes");
  analytics->LogEventReviewRequestYes();
  analytics->LogEventReviewRequestLater();
  auto events = tw.TraceOf("analytics");
  EXPECT_EQ(events[events.size() - 2]["name"], "review_request_yes");
  EXPECT_EQ(events.back()["name"], "review_request_later");
  // An event without parameters has no "params" key at all, rather than an empty one.
  EXPECT_FALSE(events.back().contains("params"));
}

TEST_F(AnalyticsUtilityTest, ASecondInstanceDestroysItsOwnObjectAndLeavesTheResumeTime) {
  auto resume = analytics->resumeDateTimeUTC;
  // Moves the clock on, so that a second instance overwriting the resume time would show as a
  // difference.
  world.StepSeconds(5);
  auto* second = world.Instantiate("FirebaseAnalyticsUtility");
  world.StepFrames(1);
  EXPECT_TRUE(second == nullptr || world.Find("FirebaseAnalyticsUtility") == analytics->gameObject());
  int count = 0;
  world.ForEachObject([&](engine::GameObject& o) { count += o.name() == "FirebaseAnalyticsUtility"; });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FirebaseAnalyticsUtility::Instance(), analytics);
  EXPECT_EQ(analytics->resumeDateTimeUTC, resume);
}

}  // namespace
