// The ad network's wrapper, on the persistent object "GoogleMobileAdsManager":
// the ad client reaches the network only through it. This build ships no ad
// network, so no template of that name is registered and the client runs its
// no-ad paths; a build with a network derives from this and answers for it.
#pragma once
#include "engine/core/Object.h"

namespace Kavuri::Helper::Ads {

class GoogleMobileAdsManager : public engine::Component {
public:
  virtual void RequestBanner() {}
  virtual void ShowBanner() {}
  virtual void HideBanner() {}
  virtual bool HasBanner() const { return false; }
  // Starts loading an interstitial unless one is held already.
  virtual void LoadInterstitial() {}
  // True when an interstitial is held and loaded.
  virtual bool IsReadyInterstitial() const { return false; }
  // Shows the held interstitial; false when there is none.
  virtual bool ShowInterstitial() { return false; }
};

}  // namespace Kavuri::Helper::Ads
