// The interstitial policy against the ad network: counted opportunities,
// reloads after failures and closes, and an offer that always ends, with the
// music silenced while it lasts.
#include "game/core/GameManager.h"
#include "tests/game/ads/AdTestGame.h"

#include <gtest/gtest.h>

#include <limits>

using ads_test::AdGame;
using ads_test::AdGameOptions;
using Kavuri::Helper::Ads::GoogleMobileAdsClient;

namespace {

// One frame at 60 per second. The timing checks allow a few of these, because events are only
// noticed when a frame is stepped.
constexpr double kFrame = 1.0 / 60;

TEST(AdPolicyTest, WithInterstitialsOffAnOpportunityIsNotCounted) {
  // Five stored opportunities are already past the third, and an ad is loaded, so the switch is
  // the only thing left that can refuse.
  AdGame ad({.remote = {{"Interstitial_on", false}}, .storedOpportunities = 5});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  EXPECT_FALSE(ad.client()->isReadyInterstitial());
  EXPECT_EQ(ad.world().prefs().GetInt(GoogleMobileAdsClient::prefKeyHowManyCallInterstitial), 5);
}

TEST(AdPolicyTest, TheFirstTwoOpportunitiesOfAFreshInstallNeverShowAnAdTheThirdDoes) {
  AdGame ad;
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  // isReadyInterstitial is not a plain query: each call counts one opportunity and stores the
  // count. The same line run three times therefore gives two refusals and then a yes.
  EXPECT_FALSE(ad.client()->isReadyInterstitial());
  EXPECT_FALSE(ad.client()->isReadyInterstitial());
  EXPECT_TRUE(ad.client()->isReadyInterstitial());
  EXPECT_EQ(ad.world().prefs().GetInt(GoogleMobileAdsClient::prefKeyHowManyCallInterstitial), 3);
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsClient howManyCallInterstitial:3"));
}

// The stored 10 would allow an ad, so the refusal comes from having none loaded; the opportunity
// is still counted, 10 to 11.
TEST(AdPolicyTest, WithoutALoadedAdTheCountStillGrows) {
  AdGame ad({.network = {{"qa_mode", "never_load"}}, .storedOpportunities = 10});
  ad.game().StepSeconds(5);
  EXPECT_FALSE(ad.client()->isReadyInterstitial());
  EXPECT_EQ(ad.world().prefs().GetInt(GoogleMobileAdsClient::prefKeyHowManyCallInterstitial), 11);
}

TEST(AdPolicyTest, ACountAtTheLimitOfItsIntegerStaysThereAndStillShows) {
  // One below the maximum, so the first call reaches the limit exactly and logs nothing. Only the
  // second call has to hold the count there, and it logs that.
  AdGame ad({.storedOpportunities = std::numeric_limits<int>::max() - 1});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  EXPECT_TRUE(ad.client()->isReadyInterstitial());
  EXPECT_FALSE(ad.game().log().Contains("at its limit"));
  EXPECT_TRUE(ad.client()->isReadyInterstitial()) << "past the limit the count does not turn negative";
  EXPECT_EQ(ad.world().prefs().GetInt(GoogleMobileAdsClient::prefKeyHowManyCallInterstitial),
            std::numeric_limits<int>::max());
  EXPECT_TRUE(ad.game().log().Contains("howManyCallInterstitial is at its limit 2147483647"));
}

TEST(AdPolicyTest, SixFailuresInARowReloadAfterOneFiveTwentyFortySixtyAndSixtySeconds) {
  AdGame ad({.network = {{"qa_mode", "fail_all"}}});
  // Long enough for the six waits, 186 s together, plus seven loads of up to 2 s each and a little
  // slack around them.
  ad.game().StepSeconds(1 + 0.5 + 1 + 5 + 20 + 40 + 60 + 60 + 7 * 2 + 1);  // each load takes up to 2 s
  std::vector<double> loads = ad.TimesOf("load"), failures = ad.TimesOf("failed");
  // Seven loads for six failures, because each wait is measured from failure i to the load after
  // it, i + 1.
  ASSERT_GE(loads.size(), 7u);
  ASSERT_GE(failures.size(), 6u);
  const double delays[] = {1, 5, 20, 40, 60, 60};
  for (int i = 0; i < 6; ++i) {
    // The failure reaches the client on the next frame; the wait is real time.
    EXPECT_NEAR(loads[i + 1] - failures[i], delays[i], 2.5 * kFrame) << "after failure " << i + 1;
  }
}

TEST(AdPolicyTest, AfterAnAdClosesTheNextLoadWaitsTheRetryIntervalAndOffersMeanwhileShowNothing) {
  AdGame ad({.remote = {{"Interstitial_retryInterval", 12}}, .network = {{"headless_close_after_s", 4}},
             .storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  // The argument is the delay in seconds before the ad is shown; 0 asks for it straight away.
  ad.client()->callInterstitialAd(0);
  ad.game().StepSeconds(6);
  ASSERT_EQ(ad.TimesOf("closed").size(), 1u);
  EXPECT_TRUE(ad.game().log().Contains("12秒後に読み込み"));
  // At 11 s in all, the close was 5 to 7 s ago, still short of the 12 s interval. The 10 s stepped
  // next carry the test past the reload.
  ad.game().StepSeconds(5);
  EXPECT_FALSE(ad.client()->isReadyInterstitial()) << "nothing held between the close and the reload";
  ad.game().StepSeconds(10);
  std::vector<double> loads = ad.TimesOf("load");
  // Exactly two, the first load and the one after the close, so nothing else asked for an ad in
  // between.
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_NEAR(loads[1] - ad.TimesOf("closed")[0], 12, 2.5 * kFrame);
}

// The offer's end, the music, and how long it took, for one offer.
struct OfferRecord {
  // A list instead of a flag, so an offer that ended twice would show as two entries.
  std::vector<double> ends;  // real seconds at each end callback
};

// Starts an offer that shows its ad after 2 s. The callback is set first so that no end is missed,
// and it holds record by reference, so the record has to outlive the offer.
void Offer(AdGame& ad, OfferRecord& record) {
  engine::World* world = &ad.world();
  ad.client()->CallBackAction = [world, &record] { record.ends.push_back(world->time().unscaledTime); };
  ad.client()->callInterstitialAd(2);
}

TEST(AdPolicyTest, AnAdThatNeverOpensEndsTheOfferSevenGameSecondsAndOneRealSecondAfterTheShowRequest) {
  AdGame ad({.network = {{"qa_mode", "never_open"}}, .storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  // At half speed the 7 game seconds take 14 real ones. A time-out counted in real time would end
  // the offer 7 s early and fail the check below.
  ad.world().time().timeScale = 0.5;  // the time-out is game time, the rest real time
  OfferRecord record;
  const double asked = ad.world().time().unscaledTime;
  Offer(ad, record);
  // 2 s of delay, 14 s of time-out and the closing second, with one more second to spare.
  ad.game().StepSeconds(2 + 14 + 1 + 1);
  ASSERT_EQ(record.ends.size(), 1u);
  EXPECT_NEAR(record.ends[0] - asked, 2 + 14 + 1, 3 * kFrame);
  ASSERT_EQ(ad.SoundTimes("bgm_mute").size(), 1u);
  ASSERT_EQ(ad.SoundTimes("bgm_unmute").size(), 1u);
  EXPECT_NEAR(ad.SoundTimes("bgm_mute")[0] - asked, 2, 2 * kFrame);
  EXPECT_NEAR(ad.SoundTimes("bgm_unmute")[0], record.ends[0], kFrame) << "the music is back as the offer ends";
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsClient WaitTimeOut"));
}

TEST(AdPolicyTest, AnAdStillOpenAtSevenSecondsEndsTheOfferOnlyOnItsClose) {
  AdGame ad({.network = {{"headless_close_after_s", 12}}, .storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  OfferRecord record;
  Offer(ad, record);
  // The ad opens after about 2 s and closes 12 s later, so at 11 s it has been up past the 7 s
  // time-out and is still on screen.
  ad.game().StepSeconds(2 + 9);
  EXPECT_TRUE(ad.network().interstitialOnScreen());
  EXPECT_TRUE(record.ends.empty()) << "the time-out finds the ad open";
  ad.game().StepSeconds(6);
  ASSERT_EQ(record.ends.size(), 1u);
  EXPECT_NEAR(record.ends[0] - ad.TimesOf("closed")[0], 1, 3 * kFrame);
  EXPECT_FALSE(ad.game().log().Contains("GoogleMobileAdsClient WaitTimeOut"));
  EXPECT_EQ(ad.SoundTimes("bgm_unmute").size(), 1u);
}

TEST(AdPolicyTest, AnAdWhoseCloseIsNeverReportedStillEndsTheOffer) {
  AdGame ad({.network = {{"qa_mode", "never_close"}}, .storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  OfferRecord record;
  Offer(ad, record);
  // By now the ad has left the screen, but no close was reported, so the offer must still be
  // waiting.
  ad.game().StepSeconds(2 + 20);
  EXPECT_FALSE(ad.network().interstitialOnScreen()) << "the ad itself went away";
  EXPECT_TRUE(record.ends.empty());
  ad.game().StepSeconds(12);
  ASSERT_EQ(record.ends.size(), 1u);
  // Counted from the opening, not from the request: the time allowed for the missing report, then
  // the same closing second as after a normal close.
  EXPECT_NEAR(record.ends[0] - ad.TimesOf("opened")[0], GoogleMobileAdsClient::kCloseReportTimeoutSeconds + 1,
              3 * kFrame);
  EXPECT_EQ(ad.SoundTimes("bgm_unmute").size(), 1u);
}

TEST(AdPolicyTest, WithoutAManagerLoadsAreSkippedNoAdIsShownAndTheOfferEndsByItsTimeOut) {
  AdGame ad({.storedOpportunities = 10});
  ad.game().StepFrames(2);
  // Removed two frames in, ahead of the 1.1 s in which the client is seen to skip its load for
  // want of a manager.
  ad.world().DestroyImmediate(ad.world().Find("GoogleMobileAdsManager"));
  ad.game().StepSeconds(1.1);
  EXPECT_TRUE(ad.game().log().Contains("GoogleMobileAdsClient 広告マネージャーがいないのでスキップ"));
  EXPECT_FALSE(ad.client()->isReadyInterstitial());
  OfferRecord record;
  Offer(ad, record);
  // The delay, the time-out at normal speed and the closing second come to 10 s; the extra 0.1 s
  // lets the last frame run.
  ad.game().StepSeconds(2 + 7 + 1.1);
  EXPECT_EQ(record.ends.size(), 1u);
}

}  // namespace
