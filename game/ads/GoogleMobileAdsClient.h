// Decides when interstitial ads are offered and keeps the game flowing round
// them; sizes the banner room that the screen fitting keeps clear.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "game/core/AdOffers.h"

#include <array>
#include <functional>

namespace Kavuri::Helper::Ads {

class GoogleMobileAdsManager;

class GoogleMobileAdsClient : public engine::Component, public Kavuri::Pondra::AdOffers {
public:
  // CallBackAction and the banner room (bannerHeightInPixels,
  // isChangeBannerHeightInPixels, safeAreaOffsetPixels, bannerMarginPixels)
  // come from AdOffers.

  static constexpr const char* prefKeyHowManyCallInterstitial = "prefKeyHowManyCallInterstitial";
  // Real seconds an opened ad may stay without a close report before the
  // offer ends without it.
  static constexpr float kCloseReportTimeoutSeconds = 30;

  void RequestBanner() override;
  void ShowBanner();
  void HideBanner();
  bool isReadyInterstitial() override;
  void callInterstitialAd(float delay) override;
  engine::Task loadInterstitialAd(float waitTime);

  void AdmobInterstitialOnAdLoaded();
  void AdmobInterstitialOnAdOpening();
  void AdmobInterstitialOnAdFailedToLoad();
  void AdmobInterstitialOnAdClosed();

  void Awake() override;
  void Start() override;

private:
  bool interstitialOn() const;
  int interstitialStartCount() const;
  int interstitialRetryInterval() const;
  void OnInterstitialStart();
  void OnInterstitialEnd();
  void EndAd();
  engine::Task _callInterstitialAd(float delay);
  engine::Task WaitTimeOut(float waitTime);
  engine::Task _EndAd();
  engine::Task WaitForCloseReport(int opened);
  // Takes back an interstitial that was shown and is still on its way once
  // its offer is over, so that it never opens over play; a new one loads.
  void WithdrawInterstitial(const char* why);
  GoogleMobileAdsManager* Manager() const;

  bool offerRunning_ = false;  // from the show request until EndAd
  int openedCount_ = 0;  // ads opened in this run
  int closedCount_ = 0;  // of those, the ones closed (or given up on)

  bool isOpenAdmob = false;
  int delayedCallTimeTableIndex = 0;
  std::array<float, 5> delayedCallTimeTable{1, 5, 20, 40, 60};
};

}  // namespace Kavuri::Helper::Ads
