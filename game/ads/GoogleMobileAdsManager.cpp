// GoogleMobileAdsManager: the request configuration for a children's app, the
// unit ids by the remote switches and the language, the banner and the
// interstitial, and the network's events relayed to the ad client.
#include "game/ads/GoogleMobileAdsManager.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/core/World.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/core/GameManager.h"
#include "game/services/FirebaseRemoteConfigVariables.h"

namespace Kavuri::Helper::Ads {

using engine::AdEventArgs;
using engine::Log;
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;

namespace {
// Finds the client by its object name at the moment of use. Null is an ordinary answer, and
// callers then drop the report.
GoogleMobileAdsClient* Client(engine::World& world) {
  auto* obj = world.Find("GoogleMobileAdsClient");
  return obj ? obj->GetComponent<GoogleMobileAdsClient>() : nullptr;
}
}  // namespace

void GoogleMobileAdsManager::Awake() {
  world().DontDestroyOnLoad(gameObject());
  // Kept so that each Sender can carry it: a network event that brings no delivery of its own is
  // posted to the main thread through it.
  mainContext = &world().mainThread();
}

void GoogleMobileAdsManager::Start() {
  auto& network = engine::AdNetwork::Of(world());
  engine::RequestConfiguration configuration =
      engine::RequestConfigurationBuilder()
          .SetTagForChildDirectedTreatment(engine::TagForChildDirectedTreatment::True)
          .SetMaxAdContentRating(engine::MaxAdContentRating::G)
          .SetTestDeviceIds(TestDeviceIds())
          .build();
  // Set before Initialize, so that the child-directed tag and the G rating are in place when the
  // network starts up and before this class requests an ad.
  network.SetRequestConfiguration(configuration);
  network.Initialize([](const engine::InitializationStatus&) {});
}

// Both ads are destroyed with the manager. Work from their events that is still queued finds the
// manager reference empty in RunOnMainThread and does nothing.
void GoogleMobileAdsManager::OnDestroy() {
  Log::Info("GoogleMobileAdsManager destroyed: its ads are released");
  if (bannerView) {
    bannerView->Destroy();
    bannerView.reset();
  }
  ReleaseInterstitial();
}

// ---------------------------------------------------------------- choices

bool GoogleMobileAdsManager::isJP() const {
  // Without a GameManager the language counts as not Japanese, which selects the "other" unit ids.
  auto* gm = Kavuri::Pondra::GameManager::Instance();
  return gm && gm->isJA();
}
bool GoogleMobileAdsManager::useAdmobSampleBannerUnit() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  // Before the remote variables exist, the compiled-in default decides, as it does for the two
  // switches below.
  return c ? c->Banner_useTestId() : FirebaseRemoteConfigVariables::DEFAULT_Banner_useTestId;
}
bool GoogleMobileAdsManager::useAdmobSampleInterstitialUnit() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  return c ? c->Interstitial_useTestId() : FirebaseRemoteConfigVariables::DEFAULT_Interstitial_useTestId;
}
bool GoogleMobileAdsManager::useBannerAddaptive() const {
  auto* c = FirebaseRemoteConfigVariables::Instance();
  return c ? c->Banner_adaptive() : FirebaseRemoteConfigVariables::DEFAULT_Banner_adaptive;
}

// The test switch wins over the language: the per-language setting is read only when the sample
// unit is off.
std::string GoogleMobileAdsManager::BannerUnitId() const {
  if (useAdmobSampleBannerUnit()) return kSampleBannerUnitId;
  return world().settings().GetString(isJP() ? "ads.banner_unit_id_ja" : "ads.banner_unit_id_other");
}

std::string GoogleMobileAdsManager::InterstitialUnitId() const {
  if (useAdmobSampleInterstitialUnit()) return kSampleInterstitialUnitId;
  return world().settings().GetString(isJP() ? "ads.interstitial_unit_id_ja" : "ads.interstitial_unit_id_other");
}

std::vector<std::string> GoogleMobileAdsManager::TestDeviceIds() const {
  return world().settings().GetStrings("ads.test_device_ids");
}

// ---------------------------------------------------------------- banner

GoogleMobileAdsManager::Sender GoogleMobileAdsManager::sender() { return {engine::Ref<GoogleMobileAdsManager>(this), mainContext}; }

// Replaces any current banner with a newly requested one. The unit id, the language and the
// adaptive switch are read on each call, so a changed setting takes effect with the next request.
void GoogleMobileAdsManager::RequestBanner() {
  std::string unitId = BannerUnitId();
  Log::Info("Use Banner UnitId:" + unitId);
  auto& network = engine::AdNetwork::Of(world());
  const auto& device = world().device();
  float widthPixels = device.safeArea.width > 0 ? device.safeArea.width : float(device.width);
  // The size is asked for in density-independent units, so pixels are divided by the device scale
  // and cut to a whole number: 1080 pixels at scale 2.625 give 411.
  engine::AdSize size = network.AnchoredAdaptiveBannerSizeForPortrait(int(widthPixels / network.DeviceScale()));
  if (!useBannerAddaptive()) size = network.FullWidthBannerSize();
  // The banner's height is known from its size now: the fit makes room for
  // it before the title's buttons show, not once the advert has come.
  if (auto* client = Client(world()); client && network.HeightInPixels(size) > client->bannerHeightInPixels) {
    // The room only ever grows here: with 150 pixels reserved, a banner of 180 raises it to 180
    // and sets the change flag, while one of 120 leaves both alone.
    client->bannerHeightInPixels = network.HeightInPixels(size);
    client->isChangeBannerHeightInPixels = true;
  }
  // The assignment below frees the old view only after the new one is constructed, so the old
  // banner is taken down first and the two never stand together.
  if (bannerView) bannerView->Destroy();
  bannerView = std::make_unique<engine::BannerView>(world(), unitId, size, engine::AdPosition::Bottom);
  // The handlers capture this copy rather than the manager itself, because an event can arrive
  // after the manager is gone.
  Sender s = sender();
  bannerView->OnAdLoaded() += [s](const AdEventArgs& a) { BannerHandleOnAdLoaded(s, a); };
  bannerView->OnAdFailedToLoad() += [s](const AdEventArgs& a) { BannerHandleOnAdFailedToLoad(s, a); };
  bannerView->OnAdOpening() += [s](const AdEventArgs& a) { BannerHandleOnAdOpened(s, a); };
  bannerView->OnAdClosed() += [s](const AdEventArgs& a) { BannerHandleOnAdClosed(s, a); };
  // Loading comes last, once the handlers are attached, so that no event of this request is
  // missed.
  bannerView->LoadAd(engine::AdRequest{});
}

void GoogleMobileAdsManager::ShowBanner() {
  if (bannerView) bannerView->Show();
}

void GoogleMobileAdsManager::HideBanner() {
  if (bannerView) bannerView->Hide();
}

// ---------------------------------------------------------------- interstitial

void GoogleMobileAdsManager::LoadInterstitial() {
  // A held interstitial may be loading, loaded or on show, and any of these blocks a new load.
  // Whoever is finished with an ad must therefore call ReleaseInterstitial before the next load
  // falls due.
  if (interstitial) {
    Log::Info("広告のロードをスキップ");
    return;
  }
  std::string unitId = InterstitialUnitId();
  Log::Info("Use Interstitial UnitId:" + unitId);
  interstitial = std::make_unique<engine::InterstitialAd>(world(), unitId);
  Sender s = sender();
  interstitial->OnAdLoaded() += [s](const AdEventArgs& a) { InterstitialHandleOnAdLoaded(s, a); };
  interstitial->OnAdFailedToLoad() += [s](const AdEventArgs& a) { InterstitialHandleOnAdFailedToLoad(s, a); };
  interstitial->OnAdOpening() += [s](const AdEventArgs& a) { InterstitialHandleOnAdOpening(s, a); };
  interstitial->OnAdClosed() += [s](const AdEventArgs& a) { InterstitialHandleOnAdClosed(s, a); };
  interstitial->LoadAd(engine::AdRequest{});
  Log::Info("GoogleMobileAdsManager Load Interstitial: " + unitId);
}

// Holding an interstitial is not enough, as it is held from the moment its load is requested.
bool GoogleMobileAdsManager::IsReadyInterstitial() const { return interstitial && interstitial->IsLoaded(); }

// Returns false when nothing is loaded, and then no event follows. GoogleMobileAdsClient ignores
// the result and relies on its time-out to end the offer.
bool GoogleMobileAdsManager::ShowInterstitial() {
  if (!IsReadyInterstitial()) {
    Log::Info("GoogleMobileAdsManager 広告の準備ができていないので終了");
    return false;
  }
  Log::Info("GoogleMobileAdsManager 広告を表示");
  interstitial->Show();
  return true;
}

// Does nothing when no ad is held, so OnDestroy, the client and the event handlers can call it
// without checking first. The emptied pointer is what lets LoadInterstitial work again.
void GoogleMobileAdsManager::ReleaseInterstitial() {
  if (!interstitial) return;
  interstitial->Destroy();
  interstitial.reset();
}

// ---------------------------------------------------------------- events

void GoogleMobileAdsManager::RunOnMainThread(const Sender& sender, const AdEventArgs& args,
                                             std::function<void(GoogleMobileAdsManager&)> work) {
  // The reference and the work are held by value because this may run after the handler has
  // returned and its arguments are gone.
  auto run = [manager = sender.manager, work = std::move(work)] {
    // Tested when the work runs, not when the event arrives, since the manager may be destroyed in
    // between.
    if (auto* m = manager.get()) work(*m);
  };
  // An event's own delivery takes precedence over the kept context, and only one of them gets the
  // work. With neither, the work is dropped.
  if (args.delivery) args.delivery->Complete(std::move(run));
  else if (sender.context) sender.context->Post(std::move(run));
}

void GoogleMobileAdsManager::BannerHandleOnAdLoaded(const Sender& sender, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager BannerHandleAdLoaded event received");
  RunOnMainThread(sender, args, [](GoogleMobileAdsManager& m) {
    auto* client = Client(m.world());
    // The banner may have been released between the event and this call.
    if (!client || !m.bannerView) return;
    float height = m.bannerView->GetHeightInPixels();
    // Repeats the check of RequestBanner with the loaded banner's own height: if 150 pixels were
    // reserved and the banner measures 165, the room grows to 165, and a smaller banner changes
    // nothing.
    if (height > client->bannerHeightInPixels) {
      client->bannerHeightInPixels = height;
      client->isChangeBannerHeightInPixels = true;
    }
  });
}

// Only logged: no new request is made here, and the room reserved by RequestBanner stays as it is.
void GoogleMobileAdsManager::BannerHandleOnAdFailedToLoad(const Sender&, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager BannerHandleFailedToReceiveAd event received with message: " + args.message);
}

void GoogleMobileAdsManager::BannerHandleOnAdOpened(const Sender&, const AdEventArgs&) {
  Log::Info("GoogleMobileAdsManager BannerHandleAdOpened event received");
}

void GoogleMobileAdsManager::BannerHandleOnAdClosed(const Sender&, const AdEventArgs&) {
  Log::Info("GoogleMobileAdsManager BannerHandleAdClosed event received");
}

void GoogleMobileAdsManager::InterstitialHandleOnAdLoaded(const Sender& sender, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdLoaded event received");
  RunOnMainThread(sender, args, [](GoogleMobileAdsManager& m) {
    // The client only logs this. Whether an ad can be offered is read from IsReadyInterstitial
    // instead.
    if (auto* client = Client(m.world())) client->AdmobInterstitialOnAdLoaded();
  });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdFailedToLoad(const Sender& sender, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdFailedToLoad event received with message: " + args.message);
  RunOnMainThread(sender, args, [](GoogleMobileAdsManager& m) {
    // The failed ad must go before the client's retry, which may come after just 1 s and would be
    // skipped while the ad is held.
    m.ReleaseInterstitial();
    if (auto* client = Client(m.world())) client->AdmobInterstitialOnAdFailedToLoad();
  });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdOpening(const Sender& sender, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdOpening event received");
  RunOnMainThread(sender, args, [](GoogleMobileAdsManager& m) {
    // The ad is kept here because the client decides: it either counts the ad as opened or, when
    // the offer has ended, withdraws it.
    if (auto* client = Client(m.world())) client->AdmobInterstitialOnAdOpening();
  });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdClosed(const Sender& sender, const AdEventArgs& args) {
  Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdClosed event received");
  RunOnMainThread(sender, args, [](GoogleMobileAdsManager& m) {
    // A shown ad is spent, so it is released before the client ends the offer and schedules the
    // next load.
    m.ReleaseInterstitial();
    if (auto* client = Client(m.world())) client->AdmobInterstitialOnAdClosed();
  });
}

}  // namespace Kavuri::Helper::Ads
