// The ad network: a stand-in for a phone's mobile-ads SDK that behaves like
// the real one. It takes a request configuration and an initialisation with
// a completion handler, serves banners (unit id, size, bottom or top
// position; load, show, hide, destroy; height in pixels once loaded) and
// interstitials (load, is loaded, show, destroy), and raises every event on
// a thread of its own. Loads take a random latency and are filled with the
// configured chance; a shown interstitial covers the screen with a clearly
// marked test advertisement whose close button appears within 5 seconds; it
// closes on that button and, headless, by itself after a set time. QA modes
// make it never load, fail every load, never open, never close, or report a
// close twice, so that every failure path of its caller can be played.
//
// Timing is the World's real clock: an event falls due on the first frame
// at or after its start plus its latency and is raised on the network's
// thread then, with a main-thread operation begun for it that its handlers
// hand their main-thread work to. A headless world waits for the raise to
// finish, so the handlers' log lines and work land in the next frame and
// the same seed gives the same frames. Random latencies and fills come from the
// World's seeded random source. Every call and event is traced as "ad"
// with op, format and unit (a request also with its configuration).
//
// Settings (config/settings.json, "ads.network"): fill, latency_min_s,
// latency_max_s, init_latency_s, open_latency_s, close_latency_s,
// close_button_after_s (at most 5), headless_close_after_s, qa_mode
// ("none", "never_load", "fail_all", "never_open", "never_close",
// "close_twice"). Calls come from the main thread; banner and interstitial
// handles must not outlive their World.
#pragma once
#include "engine/core/World.h"
#include "engine/sdk/AdTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AdOverlay;
class Settings;
class WorkerThread;

enum class AdQaMode { None, NeverLoad, FailEveryLoad, NeverOpen, NeverClose, CloseTwice };
const char* ToString(AdQaMode mode);
std::optional<AdQaMode> AdQaModeFromString(std::string_view text);

struct AdNetworkOptions {
  double fill = 1;                     // chance that a request is filled
  double minLatencySeconds = 0.4;      // of a load, uniform between the two
  double maxLatencySeconds = 2.0;
  double initLatencySeconds = 0.5;
  double openLatencySeconds = 0.3;     // from show to opened
  double closeLatencySeconds = 0.2;    // from the close to the closed event
  double closeButtonSeconds = 3;       // after opening; at most kMaxCloseButtonSeconds
  double headlessCloseSeconds = 6;     // headless: the ad closes itself this long after opening
  AdQaMode qaMode = AdQaMode::None;

  // Children's-app ad rules: the close button shows within 5 seconds.
  static constexpr double kMaxCloseButtonSeconds = 5;
  // A latency is a network's answer time: past a minute a real SDK has long
  // given up, and an event that far off reads as one that never comes (the
  // QA modes are there for that).
  static constexpr double kMaxLatencySeconds = 60;
  // Headless, an ad that has not closed itself within an hour of play never will.
  static constexpr double kMaxHeadlessCloseSeconds = 3600;
  // Each value is range-checked: one outside its range (or not a number) is
  // a warning with its key and range, and the default stands.
  static AdNetworkOptions FromSettings(const Settings& settings);
};

namespace ad_detail {
struct AdUnit;
}

// A banner at the top or bottom edge of the screen.
class BannerView {
public:
  BannerView(World& world, std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  AdEvent& OnAdLoaded();
  AdEvent& OnAdFailedToLoad();
  AdEvent& OnAdOpening();
  AdEvent& OnAdClosed();

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  // Zero until loaded.
  float GetHeightInPixels() const;
  float GetWidthInPixels() const;
  const std::string& adUnitId() const;
  AdSize size() const;
  bool isLoaded() const;

private:
  std::shared_ptr<ad_detail::AdUnit> unit_;
};

// A full-screen ad shown between scenes.
class InterstitialAd {
public:
  InterstitialAd(World& world, std::string adUnitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  AdEvent& OnAdLoaded();
  AdEvent& OnAdFailedToLoad();
  AdEvent& OnAdOpening();
  AdEvent& OnAdClosed();

  void LoadAd(const AdRequest& request);
  // True from the loaded event until it is shown.
  bool IsLoaded() const;
  // Shows it when loaded; otherwise nothing happens.
  void Show();
  // From a show the network took until the ad closes: on its way or on the
  // screen. Destroying it then keeps it from opening, or takes it down.
  bool IsShowing() const;
  void Destroy();
  const std::string& adUnitId() const;

private:
  std::shared_ptr<ad_detail::AdUnit> unit_;
};

// The World's ad network (a service and an Input-phase system: AdNetwork::Of(world)).
class AdNetwork : public System {
public:
  static AdNetwork& Of(World& world);
  explicit AdNetwork(World& world);
  ~AdNetwork() override;

  void SetRequestConfiguration(const RequestConfiguration& configuration);
  const RequestConfiguration& requestConfiguration() const { return configuration_; }
  // Requests made before the completion are held and sent once it has come.
  void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  bool isInitialized() const { return initialized_; }

  // Pixels per density-independent pixel.
  float DeviceScale() const;
  // The anchored adaptive banner for portrait at `widthDp`: the width as
  // given, the height widthDp x 50 / 320 rounded, kept between 50 and 90 dp
  // and under 15 % of the screen's height (never below 50).
  AdSize AnchoredAdaptiveBannerSizeForPortrait(int widthDp) const;
  // The standard full-width banner: the screen's width; 32 dp tall on a
  // screen up to 400 dp high, 50 dp up to 720 dp, 90 dp above.
  AdSize FullWidthBannerSize() const;
  // A size in screen pixels (a full-width size spans the screen).
  float WidthInPixels(const AdSize& size) const;
  float HeightInPixels(const AdSize& size) const;

  AdNetworkOptions& options() { return options_; }
  const AdNetworkOptions& options() const { return options_; }

  // The interstitial on the screen now, and whether its close button shows.
  bool interstitialOnScreen() const;
  bool closeButtonShown() const;
  // The close button's object while the interstitial is up (null otherwise).
  GameObject* closeButtonObject() const;
  // Events waiting to fall due.
  size_t pendingCount() const { return pending_.size(); }

  void Run(World& world, FramePhase phase) override;

private:
  friend class BannerView;
  friend class InterstitialAd;
  struct Pending {
    double due;
    unsigned long long seq;
    std::function<void()> atDue;
  };

  std::shared_ptr<ad_detail::AdUnit> MakeUnit(AdFormat format, std::string unitId, AdSize size, AdPosition position);
  void Load(const std::shared_ptr<ad_detail::AdUnit>& unit);
  void Request(const std::shared_ptr<ad_detail::AdUnit>& unit);
  void ShowInterstitial(const std::shared_ptr<ad_detail::AdUnit>& unit);
  void CloseInterstitial();
  void SetBannerHidden(const std::shared_ptr<ad_detail::AdUnit>& unit, bool hidden);
  void Destroy(const std::shared_ptr<ad_detail::AdUnit>& unit);
  void UpdateBannerOverlay();
  void Schedule(double delaySeconds, std::function<void()> atDue);
  // Raises the event on the network's thread.
  void Raise(const std::shared_ptr<ad_detail::AdUnit>& unit, AdEvent ad_detail::AdUnit::*event, AdEventArgs args);
  void TraceAd(const char* op, const ad_detail::AdUnit& unit, nlohmann::json extra = nlohmann::json::object());
  double Now() const;
  double RandomUnit();
  AdOverlay& overlay();

  World& world_;
  AdNetworkOptions options_;
  RequestConfiguration configuration_;
  bool initialized_ = false;
  bool initializing_ = false;
  std::vector<std::shared_ptr<ad_detail::AdUnit>> heldRequests_;  // until initialised
  std::vector<std::function<void(const InitializationStatus&)>> initHandlers_;
  std::vector<Pending> pending_;
  unsigned long long nextSeq_ = 0;
  int raisedThisFrame_ = 0;
  std::weak_ptr<ad_detail::AdUnit> onScreen_;  // the interstitial up
  double openedAt_ = 0;
  std::vector<std::weak_ptr<ad_detail::AdUnit>> banners_;
  std::unique_ptr<AdOverlay> overlay_;
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace engine
