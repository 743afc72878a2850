// What the ad network draws above the game: the banner strip at the screen's
// edge and the full-screen test interstitial, both clearly marked as test
// advertisements. The interstitial catches every touch while it is up; its
// close button appears when the network says so and calls onClose.
#pragma once
#include "engine/core/Object.h"

#include <functional>
#include <string>

namespace engine {

class World;

class AdOverlay {
public:
  explicit AdOverlay(World& world);
  ~AdOverlay();
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  // Sizes in screen pixels; the strip sits on the safe area's edge.
  void ShowBanner(const std::string& unitId, float widthPixels, float heightPixels, bool top);
  void HideBanner();
  bool bannerShown() const;

  void ShowInterstitial(const std::string& unitId, bool withCloseButton);
  void ShowCloseButton();
  void HideInterstitial();
  bool interstitialShown() const;
  bool closeButtonShown() const;
  GameObject* closeButton() const { return closeButton_.get(); }

  std::function<void()> onClose;

  // Sorting orders above every game canvas.
  static constexpr int kBannerOrder = 30000;
  static constexpr int kInterstitialOrder = 32000;

private:
  void BuildBanner();
  void BuildInterstitial();

  World& world_;
  Ref<GameObject> banner_;
  Ref<GameObject> bannerStrip_;
  Ref<GameObject> interstitial_;
  Ref<GameObject> closeButton_;
  Ref<GameObject> unitLabel_;
  Ref<GameObject> bannerUnitLabel_;
};

}  // namespace engine
