// The store-review prompt: counted title visits, the retry interval, the
// later answers that exhaust it, the yes answer that ends it, and the date
// it keeps.
#include "engine/net/WallClock.h"
#include "game/title/ReviewDate.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace title_test;
using namespace std::chrono_literals;
using Kavuri::Pondra::FormatReviewDate;
using Kavuri::Pondra::ParseReviewDate;

namespace {

class ReviewRequestTest : public ::testing::Test {
protected:
  // Launching is itself the first visit, so two calls of VisitAgain make the third.
  void Launch(TitleOptions options = {}) {
    t = std::make_unique<TitleFixture>(std::move(options));
    t->Launch();
  }
  bool PromptShown() { return t->Active("CanvasReviewDialog") != nullptr; }
  // Calls the handler directly, past the buttons; the last test of this file presses the real
  // ones.
  void Later() { t->title()->actionReviewRequestLater(); }
  // Moves the wall clock without stepping a frame, so days go by at once and nothing happens until
  // the next visit looks at the time.
  void Wait(std::chrono::minutes minutes) { engine::WallClock::Of(t->world()).Shift(minutes); }
  std::string Stored() { return t->world().prefs().GetString(TitleController::LASTCALLREVIEWDATE); }
  std::unique_ptr<TitleFixture> t;
};

TEST_F(ReviewRequestTest, WithTheDefaultsTheThirdVisitAsks) {
  Launch();
  // A whole second on the calendar, so that the opening and the check below
  // fall in the same second whatever the machine's clock read at launch.
  engine::WallClock::Of(t->world()).Set(engine::WallClock::TimePoint(std::chrono::seconds(1798761600)));
  EXPECT_FALSE(PromptShown());
  EXPECT_TRUE(Stored().empty());
  t->VisitAgain();
  EXPECT_FALSE(PromptShown());
  t->VisitAgain();
  EXPECT_TRUE(PromptShown());
  EXPECT_EQ(t->visits(), 3);
  EXPECT_TRUE(t->game.log().Contains("3"));
  EXPECT_EQ(Stored(), FormatReviewDate(engine::WallClock::Of(t->world()).Now())) << "the opening's moment, in UTC";
}

// The interval is 2880 minutes, two days, and its last minute counts: 2879 is too early, 2879 + 1
// is due. The visit in between must not restart the wait, or the prompt would not be due one
// minute later.
TEST_F(ReviewRequestTest, AfterLaterItAsksAgainOnlyOnceTheIntervalHasPassed) {
  Launch();
  t->VisitAgain();
  t->VisitAgain();
  ASSERT_TRUE(PromptShown());
  Later();
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(t->world().prefs().GetInt(TitleController::HOWMANYREVIEWREQUESTLATER), 1);
  Wait(2879min);
  t->VisitAgain();
  EXPECT_FALSE(PromptShown()) << "2879 minutes after";
  Wait(1min);
  t->VisitAgain();
  EXPECT_TRUE(PromptShown()) << "2880 minutes after";
}

TEST_F(ReviewRequestTest, ThreeLatersExhaustItAndEveryVisitThenSaysNever) {
  Launch();
  t->VisitAgain();
  t->VisitAgain();
  // Each round answers the open prompt, waits out the interval and visits again. The first two of
  // these visits bring the next prompt; the third finds the three laters used up and reports the
  // first "never", and the visit after the loop the second.
  for (int later = 1; later <= 3; ++later) {
    ASSERT_TRUE(PromptShown()) << "prompt " << later;
    Later();
    Wait(2880min);
    t->VisitAgain();
  }
  EXPECT_FALSE(PromptShown());
  t->VisitAgain();
  EXPECT_FALSE(PromptShown());
  auto answers = t->Analytics("review_request");
  EXPECT_EQ(answers, (std::vector<std::string>{"property:later", "property:later", "property:later", "property:never",
                                               "property:never"}));
  EXPECT_EQ(t->Analytics("review_request_later").size(), 3u);
}

TEST_F(ReviewRequestTest, YesOpensTheStorePageAndEndsItForGood) {
  Launch();
  t->VisitAgain();
  t->VisitAgain();
  ASSERT_TRUE(PromptShown());
  t->title()->actionReviewRequestYes();
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(t->UrlsOpened(), std::vector<std::string>{"market://details?id=com.kavuri.android.pondra"});
  EXPECT_EQ(t->world().prefs().GetInt(TitleController::NEVERDISPREVIEWREQUESTDIALOG), 1);
  // The interval is waited out before each visit, so only the stored yes can keep the prompt away.
  for (int visit = 0; visit < 3; ++visit) {
    Wait(2880min);
    t->VisitAgain();
    EXPECT_FALSE(PromptShown());
  }
  EXPECT_EQ(t->Analytics("review_request"), std::vector<std::string>{"property:yes"}) << "never 'never'";
  EXPECT_EQ(t->Analytics("review_request_yes").size(), 1u);
}

TEST_F(ReviewRequestTest, AStoredDateInTheFutureWaitsForTheIntervalAfterIt) {
  TitleOptions options;
  t = std::make_unique<TitleFixture>(options);
  // The preferences are written between building the fixture and launching it, since the launch
  // already makes the first check. Ten earlier games keep the visit count from being what holds
  // the prompt back.
  auto& prefs = t->world().prefs();
  prefs.SetInt(TitleController::HOWMANYGAMES, 10);
  const auto future = engine::WallClock::Of(t->world()).Now() + 24h;
  prefs.SetString(TitleController::LASTCALLREVIEWDATE, FormatReviewDate(future));
  t->Launch();
  EXPECT_FALSE(PromptShown());
  // The stored date lies 24 hours ahead, so this stands 2879 minutes after it, one short of the
  // interval; the two minutes below bring it to 2881.
  Wait(24h + 2879min);
  t->VisitAgain();
  EXPECT_FALSE(PromptShown());
  Wait(2min);
  t->VisitAgain();
  EXPECT_TRUE(PromptShown());
}

// The stored text has separators and lacks the seconds, so the parser rejects it. It counts as
// due, because waiting for a date that can never be read would silence the prompt for good;
// opening the prompt then stores a readable one.
TEST_F(ReviewRequestTest, AnUnreadableStoredDateMakesItDueAndIsReplaced) {
  t = std::make_unique<TitleFixture>();
  t->world().prefs().SetInt(TitleController::HOWMANYGAMES, 5);
  t->world().prefs().SetString(TitleController::LASTCALLREVIEWDATE, "2024-05-01 12:00");
  t->Launch();
  EXPECT_TRUE(PromptShown());
  EXPECT_TRUE(ParseReviewDate(Stored()).has_value());
}

// The launch and four more visits make five, enough for the prompt by the default count. Neither a
// prompt nor a "never" is reported, so the switch comes before the check of the later answers.
TEST_F(ReviewRequestTest, SwitchedOffRemotelyItStillCountsTheVisits) {
  Launch(WithRemote({{"ReviewRequest_on", false}}));
  for (int visit = 0; visit < 4; ++visit) t->VisitAgain();
  EXPECT_EQ(t->visits(), 5);
  EXPECT_FALSE(PromptShown());
  EXPECT_TRUE(t->Analytics("review_request").empty());
}

TEST_F(ReviewRequestTest, AnEndCountOfZeroNeverAsksAndSaysNeverOnEveryVisit) {
  // The first visit's check runs before the first fetch has ended, with the defaults.
  Launch(WithRemote({{"ReviewRequest_endCount", 0}}));
  EXPECT_TRUE(t->Analytics("review_request").empty());
  // Four visits with the launch but three reports, since the launch was judged by the default end
  // count. With an end count of 0, no later answers at all are already enough to exhaust the
  // prompt.
  for (int visit = 0; visit < 3; ++visit) t->VisitAgain();
  EXPECT_FALSE(PromptShown()) << "not even on the fourth visit";
  EXPECT_EQ(t->Analytics("review_request"),
            (std::vector<std::string>{"property:never", "property:never", "property:never"}));
}

// One more than the largest int is undefined in C++ for a signed count, and a wrapped, negative
// one would start the counting afresh. The launch takes the visits from kMax - 1 to kMax, the last
// step allowed.
TEST_F(ReviewRequestTest, CountsAtTheLimitOfTheirIntegerStayThere) {
  constexpr int kMax = std::numeric_limits<int>::max();
  t = std::make_unique<TitleFixture>();
  auto& prefs = t->world().prefs();
  prefs.SetInt(TitleController::HOWMANYGAMES, kMax - 1);
  prefs.SetInt(TitleController::HOWMANYREVIEWREQUESTLATER, kMax);
  t->Launch();
  EXPECT_EQ(t->visits(), kMax);
  // The next visit finds the count at its limit.
  auto unload = t->world().UnloadSceneAsync("Title");
  ASSERT_NE(unload, nullptr);
  // The old scene has to be gone before the title is loaded again. The number of visits can no
  // longer change, so the line in the log is what shows that the new visit has been counted.
  t->game.StepUntil([&] { return unload->isDone(); }, 5);
  t->world().LoadSceneAsync("Title");
  ASSERT_TRUE(t->game.StepUntil([&] { return t->game.log().Contains("HOWMANYGAMES is at its limit"); }, 10));
  EXPECT_EQ(t->visits(), kMax);
  EXPECT_EQ(t->Analytics("review_request").back(), "property:never") << "the later answers still count";
  t->title()->actionReviewRequestLater();
  EXPECT_EQ(prefs.GetInt(TitleController::HOWMANYREVIEWREQUESTLATER), kMax);
  EXPECT_TRUE(t->game.log().Contains("TitleController: HOWMANYREVIEWREQUESTLATER is at its limit 2147483647"));
}

// ---------------------------------------------------------------- the stored date

TEST(ReviewDate, IsWrittenAsFourteenDigitsOfUtc) {
  using namespace std::chrono;
  // The 700 ms are dropped on writing, so reading back gives the moment cut to its whole second,
  // not the moment itself.
  const auto moment = sys_days(2026y / December / 3) + 7h + 5min + 9s + 700ms;
  EXPECT_EQ(FormatReviewDate(moment), "20261203070509");
  EXPECT_EQ(ParseReviewDate("20261203070509"), time_point_cast<seconds>(moment));
}

TEST(ReviewDate, ReadsOnlyExactRealMoments) {
  // In turn: empty, one digit short, one too many, separators, month 13, 30 February, hour 24,
  // minute 60 and year 0. The last five have the right length and only digits, so each field has
  // to be checked against the calendar and the clock.
  for (const char* bad : {"", "2026120307050", "202612030705091", "2026-12-03T07", "20261303070509",
                          "20260230070509", "20261203240509", "20261203076009", "00001203070509"})
    EXPECT_FALSE(ParseReviewDate(bad).has_value()) << bad;
  EXPECT_TRUE(ParseReviewDate("20240229235959").has_value()) << "a leap day";
  EXPECT_TRUE(ParseReviewDate("99991231235959").has_value()) << "far in the future";
}

// Later and yes exclude each other, yet the prompt is still on screen when the second button is
// pressed. Everything yes would leave behind is checked: the preference, the store page, the
// report and the button's sound.
TEST_F(ReviewRequestTest, TheFirstAnswerLocksThePromptSoARateTappedJustAfterLaterIsIgnored) {
  Launch();
  t->VisitAgain();
  t->VisitAgain();
  ASSERT_TRUE(PromptShown());
  t->Press("CanvasReviewDialog/FitArea/Frame/LaterButton");
  t->game.StepFrames(4);  // 0.1 s after the first tap
  t->Press("CanvasReviewDialog/FitArea/Frame/YesButton");
  t->game.StepSeconds(1);
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(t->world().prefs().GetInt(TitleController::HOWMANYREVIEWREQUESTLATER), 1);
  EXPECT_EQ(t->world().prefs().GetInt(TitleController::NEVERDISPREVIEWREQUESTDIALOG), 0);
  EXPECT_TRUE(t->UrlsOpened().empty()) << "the store stays shut";
  EXPECT_EQ(t->Analytics("review_request"), std::vector<std::string>{"property:later"});
  EXPECT_EQ(t->game.SoundEffectsPlayed("button_main"), 1) << "the ignored tap is silent";
}

}  // namespace
