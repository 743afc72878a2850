// What the scene flow and the screen fitting need of the ad client: the
// interstitial offer at a scene change, the banner request and the room the
// banner takes at the bottom of the screen. The ad client provides it; the
// scene flow knows the ads only through this, so the ads can call the game's
// hub (to mute the music) without the hub including them back.
#pragma once
#include <functional>

namespace Kavuri::Pondra {

class AdOffers {
public:
  virtual ~AdOffers() = default;

  // Run when an offered interstitial has ended (closed or timed out).
  std::function<void()> CallBackAction;

  // The banner's room in pixels, and whether it changed since the last fit.
  float bannerHeightInPixels = 0;
  bool isChangeBannerHeightInPixels = true;
  float safeAreaOffsetPixels = 0;
  float bannerMarginPixels = 0;

  virtual void RequestBanner() = 0;
  virtual bool isReadyInterstitial() = 0;
  // Offers an interstitial after `delay` real seconds; CallBackAction follows.
  virtual void callInterstitialAd(float delay) = 0;
};

}  // namespace Kavuri::Pondra
