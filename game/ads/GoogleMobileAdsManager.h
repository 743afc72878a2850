// The one component that talks to the ad network, on the persistent object
// "GoogleMobileAdsManager": it configures the network for a children's app,
// requests the bottom banner, loads and shows interstitials, and hands the
// network's events to the ad client on the main thread.
#pragma once
#include "engine/core/Object.h"
#include "engine/sdk/AdNetwork.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class MainThreadContext;
}

namespace Kavuri::Helper::Ads {

class GoogleMobileAdsManager : public engine::Component {
public:
  // The network's sample units, served whatever the language when the
  // remote switches ask for test ids.
  static constexpr const char* kSampleBannerUnitId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kSampleInterstitialUnitId = "ca-app-pub-3940256099942544/1033173712";

  void RequestBanner();
  void ShowBanner();
  void HideBanner();
  bool HasBanner() const { return bannerView != nullptr; }
  // Creates and loads an interstitial unless one is held.
  void LoadInterstitial();
  // An interstitial is held and loaded.
  bool IsReadyInterstitial() const;
  // Shows the held interstitial when loaded; true when shown.
  bool ShowInterstitial();
  // Lets the held interstitial go (closed, failed, or given up on).
  void ReleaseInterstitial();
  // The held interstitial was shown and has not closed: on its way or up.
  bool IsShowingInterstitial() const { return interstitial && interstitial->IsShowing(); }

  // The unit ids chosen now, by the remote switches and the language.
  std::string BannerUnitId() const;
  std::string InterstitialUnitId() const;
  // The maker's test devices (build settings).
  std::vector<std::string> TestDeviceIds() const;

  const engine::BannerView* banner() const { return bannerView.get(); }
  const engine::InterstitialAd* heldInterstitial() const { return interstitial.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Who raised an event: the manager as the network's thread may hold it
  // (read only on the main thread) and the main-thread context.
  struct Sender {
    engine::Ref<GoogleMobileAdsManager> manager;
    engine::MainThreadContext* context = nullptr;
  };
  // Event handlers, raised on the network's thread: they log there and run
  // the rest on the main thread.
  static void BannerHandleOnAdLoaded(const Sender& sender, const engine::AdEventArgs& args);
  static void BannerHandleOnAdFailedToLoad(const Sender& sender, const engine::AdEventArgs& args);
  static void BannerHandleOnAdOpened(const Sender& sender, const engine::AdEventArgs& args);
  static void BannerHandleOnAdClosed(const Sender& sender, const engine::AdEventArgs& args);
  static void InterstitialHandleOnAdLoaded(const Sender& sender, const engine::AdEventArgs& args);
  static void InterstitialHandleOnAdFailedToLoad(const Sender& sender, const engine::AdEventArgs& args);
  static void InterstitialHandleOnAdOpening(const Sender& sender, const engine::AdEventArgs& args);
  static void InterstitialHandleOnAdClosed(const Sender& sender, const engine::AdEventArgs& args);

private:
  bool isJP() const;
  bool useAdmobSampleBannerUnit() const;
  bool useAdmobSampleInterstitialUnit() const;
  bool useBannerAddaptive() const;
  // Every network event that reaches the game passes here: the work is handed
  // to the event's main-thread operation and runs on the main thread in a
  // later frame (headless: the frame after the event fell due).
  static void RunOnMainThread(const Sender& sender, const engine::AdEventArgs& args,
                              std::function<void(GoogleMobileAdsManager&)> work);
  Sender sender();

  engine::MainThreadContext* mainContext = nullptr;
  std::unique_ptr<engine::BannerView> bannerView;
  std::unique_ptr<engine::InterstitialAd> interstitial;
};

}  // namespace Kavuri::Helper::Ads
