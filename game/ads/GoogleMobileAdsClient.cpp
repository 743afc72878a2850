// The interstitial policy: counted opportunities, the 7 s time-out that always
// ends an offer, reloads with growing delays, the music muted during an ad.
// An ad still on its way when its offer ends is taken back, and one that
// opens all the same is closed at once: the game has moved on by then, and
// an ad never plays over it. The ad network itself is reached only through
// the "GoogleMobileAdsManager" object; without it no ad is shown and every
// offer ends by its time-out.
#include "game/ads/GoogleMobileAdsClient.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/core/GameManager.h"
#include "game/platform/PlatformUtility.h"
#include "game/services/FirebaseRemoteConfigVariables.h"

namespace Kavuri::Helper::Ads {

using engine::Log;
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;
using Kavuri::Pondra::GameManager;

// Works out the banner room in pixels from the screen scale: at scale 3 a phone gets 150 with a
// margin of 30, and a tablet at scale 2 gets 180 with a margin of 30. RequestBanner and the
// banner's load event in the manager may raise the height later.
void GoogleMobileAdsClient::Awake() {
  world().DontDestroyOnLoad(gameObject());
  float scale = PlatformUtility::ScreenScale();
  bool tablet = PlatformUtility::IsTablet();
  bannerHeightInPixels = scale * (tablet ? 90.0f : 50.0f);
  bannerMarginPixels = scale * (tablet ? 15.0f : 10.0f);
  const auto& device = world().device();
  // Without a top inset the offset keeps the value it already had.
  if (device.safeArea.y > 0) safeAreaOffsetPixels = device.safeArea.y;
  using engine::NumberText;
  Log::Info("■ Display Info\n"
            "Screensize: " + std::to_string(device.width) + "," + std::to_string(device.height) + "\n"
            "SafeArea: (x:" + NumberText(device.safeArea.x) + ", y:" + NumberText(device.safeArea.y) +
            ", width:" + NumberText(device.safeArea.width) + ", height:" + NumberText(device.safeArea.height) + ")\n"
            "ScreenScale: " + NumberText(scale) + "\n"
            "DefaultBannerHeightInPixels: " + NumberText(bannerHeightInPixels) + "\n"
            "bannerMarginPixels: " + NumberText(bannerMarginPixels) + "\n"
            "safeAreaOffsetPixels: " + NumberText(safeAreaOffsetPixels) + "\n");
}

// An existing manager means that loading is already under way, so neither a second manager nor a
// second load is started.
void GoogleMobileAdsClient::Start() {
  if (Manager()) return;
  // Manager() searches by this exact name, so the new object is given it explicitly.
  if (world().HasTemplate("GoogleMobileAdsManager"))
    if (auto* manager = world().Instantiate("GoogleMobileAdsManager")) manager->SetName("GoogleMobileAdsManager");
  StartTask(loadInterstitialAd(1));
}

// Looked up afresh on each call rather than kept, so callers must test for null, which means that
// no ad network is at hand.
GoogleMobileAdsManager* GoogleMobileAdsClient::Manager() const {
  auto* obj = world().Find("GoogleMobileAdsManager");
  return obj ? obj->GetComponent<GoogleMobileAdsManager>() : nullptr;
}

void GoogleMobileAdsClient::RequestBanner() {
  if (auto* m = Manager()) m->RequestBanner();
}
void GoogleMobileAdsClient::ShowBanner() {
  if (auto* m = Manager(); m && m->HasBanner()) m->ShowBanner();
}
void GoogleMobileAdsClient::HideBanner() {
  if (auto* m = Manager(); m && m->HasBanner()) m->HideBanner();
}

// Without the remote variables interstitials are off, and isReadyInterstitial then returns before
// it counts anything.
bool GoogleMobileAdsClient::interstitialOn() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  return c ? c->Interstitial_on() : false;
}
int GoogleMobileAdsClient::interstitialStartCount() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  return c ? c->Interstitial_startCount() : 3;
}
int GoogleMobileAdsClient::interstitialRetryInterval() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  return c ? c->Interstitial_retryInterval() : 50;
}

// Asking has a side effect: while interstitials are on, each call adds one to the saved count, so
// call it once per opportunity. With a start count of 3, calls one and two return false, and from
// the third on the answer depends on whether an ad is loaded.
bool GoogleMobileAdsClient::isReadyInterstitial() {
  if (!interstitialOn()) return false;
  auto& prefs = world().prefs();
  bool saturated = false;
  // Held at the limit because an overflowing int is undefined behaviour, and a count that turned
  // negative would fall below the start count again.
  const int count = engine::AddSaturated(prefs.GetInt(prefKeyHowManyCallInterstitial, 0), 1, &saturated);
  if (saturated)
    Log::Warning("GoogleMobileAdsClient howManyCallInterstitial is at its limit " + std::to_string(count) +
                 " and stays there");
  prefs.SetInt(prefKeyHowManyCallInterstitial, count);
  prefs.Save();
  Log::Info("GoogleMobileAdsClient howManyCallInterstitial:" + std::to_string(count));
  if (count < interstitialStartCount()) return false;
  auto* manager = Manager();
  return manager && manager->IsReadyInterstitial();
}

void GoogleMobileAdsClient::callInterstitialAd(float delay) { StartTask(_callInterstitialAd(delay)); }

// The time-out starts whether or not a manager exists or an ad is ready, so a show that comes to
// nothing still leads to EndAd.
engine::Task GoogleMobileAdsClient::_callInterstitialAd(float delay) {
  co_await engine::WaitRealSeconds{delay};
  StartTask(WaitTimeOut(7));
  Log::Info("GoogleMobileAdsClient 広告を呼び出し");
  OnInterstitialStart();
  // Must be set before the show request: an opening event that finds it false is treated as late
  // and its ad is withdrawn.
  offerRunning_ = true;
  if (auto* manager = Manager()) manager->ShowInterstitial();
}

engine::Task GoogleMobileAdsClient::WaitTimeOut(float waitTime) {
  co_await engine::WaitSeconds{waitTime};
  // isOpenAdmob stays true after a close until the next load begins. With the fallback interval of
  // 50 s, an ad opened at 2 s and closed at 5 s is therefore not ended a second time at 7 s.
  if (!isOpenAdmob) {
    Log::Info("GoogleMobileAdsClient WaitTimeOut");
    WithdrawInterstitial("did not open in time; taken back");
    EndAd();
  }
}

void GoogleMobileAdsClient::WithdrawInterstitial(const char* why) {
  auto* manager = Manager();
  if (!manager || !manager->IsShowingInterstitial()) return;
  Log::Warning(std::string("GoogleMobileAdsClient the interstitial ") + why);
  // Released before the reload, since LoadInterstitial skips its work while an interstitial is
  // held.
  manager->ReleaseInterstitial();
  StartTask(loadInterstitialAd(float(interstitialRetryInterval())));
}

void GoogleMobileAdsClient::EndAd() {
  Log::Info("GoogleMobileAdsClient EndAd");
  // Cleared at once, though the music and the callback wait another second, so an ad opening
  // within that second already counts as late.
  offerRunning_ = false;
  StartTask(_EndAd());
}

engine::Task GoogleMobileAdsClient::_EndAd() {
  co_await engine::WaitRealSeconds{1};
  OnInterstitialEnd();
  // Read after the wait, so the callback set by then is the one that runs, with the music already
  // unmuted.
  if (CallBackAction) CallBackAction();
}

engine::Task GoogleMobileAdsClient::loadInterstitialAd(float waitTime) {
  co_await engine::WaitRealSeconds{waitTime};
  isOpenAdmob = false;
  if (auto* manager = Manager()) manager->LoadInterstitial();
  else Log::Info("GoogleMobileAdsClient 広告マネージャーがいないのでスキップ");
}

void GoogleMobileAdsClient::OnInterstitialStart() {
  if (auto* gm = GameManager::Instance()) gm->muteBGM();
}
void GoogleMobileAdsClient::OnInterstitialEnd() {
  if (auto* gm = GameManager::Instance()) gm->unmuteBGM();
}

void GoogleMobileAdsClient::AdmobInterstitialOnAdLoaded() { Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdLoaded"); }

void GoogleMobileAdsClient::AdmobInterstitialOnAdOpening() {
  Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdOpening");
  if (!offerRunning_) {
    WithdrawInterstitial("opened after its offer ended; closed at once");
    return;
  }
  isOpenAdmob = true;
  // The new count serves as this ad's number, by which its watcher can later tell whether it was
  // closed.
  StartTask(WaitForCloseReport(++openedCount_));
}

// A network that never reports the close of an ad it opened would hold the
// game on a started-but-frozen scene for good: the offer ends anyway.
engine::Task GoogleMobileAdsClient::WaitForCloseReport(int opened) {
  co_await engine::WaitRealSeconds{kCloseReportTimeoutSeconds};
  // For the second ad opened is 2: a reported close has raised closedCount_ to 2 and the watcher
  // stops, while a count still at 1 means that no close came.
  if (closedCount_ >= opened) co_return;
  Log::Warning("GoogleMobileAdsClient the ad network never reported the close; the offer ends");
  closedCount_ = opened;
  EndAd();
  // The spent ad goes, so that the next one can load.
  if (auto* manager = Manager()) manager->ReleaseInterstitial();
  StartTask(loadInterstitialAd(float(interstitialRetryInterval())));
}

void GoogleMobileAdsClient::AdmobInterstitialOnAdFailedToLoad() {
  Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdFailedToLoad");
  // Failures one to five wait 1, 5, 20, 40 and 60 s. The fifth leaves the index at 5, past the end
  // of the table, so the sixth sets it back to 4 and waits 60 s again.
  if (delayedCallTimeTableIndex >= int(delayedCallTimeTable.size()))
    delayedCallTimeTableIndex = int(delayedCallTimeTable.size()) - 1;
  StartTask(loadInterstitialAd(delayedCallTimeTable[delayedCallTimeTableIndex]));
  ++delayedCallTimeTableIndex;
}

void GoogleMobileAdsClient::AdmobInterstitialOnAdClosed() {
  Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdClosed");
  // Brings the counts level so that WaitForCloseReport, still waiting for this ad, does not end
  // the offer again.
  closedCount_ = openedCount_;
  EndAd();
  int interval = interstitialRetryInterval();
  Log::Info(std::to_string(interval) + "秒後に読み込み");
  // The manager has released the closed ad before it calls this method, so the load is not skipped
  // for an ad still held.
  StartTask(loadInterstitialAd(float(interval)));
}

}  // namespace Kavuri::Helper::Ads
