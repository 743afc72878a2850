// AdNetwork: the ad units' state lives on the main thread; each event falls
// due on the World's real clock, changes the state and writes its trace line
// there, and is raised on the network's worker thread.
#include "engine/sdk/AdNetwork.h"

#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/net/WorkerThread.h"
#include "engine/sdk/AdOverlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>

namespace engine {

namespace ad_detail {
// The state behind one BannerView or InterstitialAd. The handle holds it by shared_ptr, and so do
// scheduled events and posted raises, so it can outlive the handle until the last of them has run
// or been dropped.
struct AdUnit {
  // A plain pointer back to the network: the handles call through it, so the network must still
  // exist when they do.
  AdNetwork* network = nullptr;
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  AdSize size;
  AdPosition position = AdPosition::Bottom;
  AdEvent loaded, failed, opening, closed;

  // A load goes from Loading to Loaded or Failed, and a banner stays at Loaded while it is drawn.
  // An interstitial goes on through Opening and Shown to Closed. Load starts again from any state
  // except Destroyed, which is final.
  enum class State { Idle, Loading, Loaded, Failed, Opening, Shown, Closed, Destroyed };
  State state = State::Idle;
  int generation = 0;  // a new load or a destroy drops what the old one had pending
  bool hidden = false;  // banners: hidden by the app
  // Atomic because Destroy sets it on the main thread while Raise's posted work reads it on the
  // worker. The plain fields above, such as state and generation, are for the main thread only.
  std::atomic<bool> destroyed{false};
};
}  // namespace ad_detail

using ad_detail::AdUnit;

// ---------------------------------------------------------------- names

const char* ToString(MaxAdContentRating rating) {
  // There is no default case: NotSet, and a value outside the enum, both reach the return at the
  // end.
  switch (rating) {
    case MaxAdContentRating::G: return "G";
    case MaxAdContentRating::PG: return "PG";
    case MaxAdContentRating::T: return "T";
    case MaxAdContentRating::MA: return "MA";
    case MaxAdContentRating::NotSet: break;
  }
  return "not set";
}

const char* ToString(AdFormat format) { return format == AdFormat::Banner ? "banner" : "interstitial"; }

namespace {
struct QaName {
  AdQaMode mode;
  const char* name;
};
// Read in both directions, by ToString and by AdQaModeFromString. A mode without a row here would
// print as "none" and could not be chosen in the settings.
constexpr QaName kQaNames[] = {{AdQaMode::None, "none"},           {AdQaMode::NeverLoad, "never_load"},
                               {AdQaMode::FailEveryLoad, "fail_all"}, {AdQaMode::NeverOpen, "never_open"},
                               {AdQaMode::NeverClose, "never_close"}, {AdQaMode::CloseTwice, "close_twice"}};

const char* const kNoFill = "LoadAdError(code: 3, message: No fill., domain: com.kavuri.ads)";
}  // namespace

const char* ToString(AdQaMode mode) {
  for (auto& q : kQaNames)
    if (q.mode == mode) return q.name;
  return "none";
}

// The match is exact, including case. An empty result lets FromSettings tell an unknown word from
// a deliberate "none".
std::optional<AdQaMode> AdQaModeFromString(std::string_view text) {
  for (auto& q : kQaNames)
    if (text == q.name) return q.mode;
  return std::nullopt;
}

AdNetworkOptions AdNetworkOptions::FromSettings(const Settings& s) {
  AdNetworkOptions o;
  // Puts the key under "ads.network." and uses 0 as the lower bound; the fallback is the default
  // that the option already holds.
  auto seconds = [&s](const char* key, double fallback, double max) {
    return s.GetNumberInRange(std::string("ads.network.") + key, fallback, 0, max);
  };
  o.fill = s.GetNumberInRange("ads.network.fill", o.fill, 0, 1);
  o.minLatencySeconds = seconds("latency_min_s", o.minLatencySeconds, kMaxLatencySeconds);
  o.maxLatencySeconds = seconds("latency_max_s", o.maxLatencySeconds, kMaxLatencySeconds);
  // Each bound was checked only against its own range, so the pair can still be crossed: a minimum
  // of 3 with the default maximum of 2 arrives here. Raising the maximum to 3 leaves a spread of
  // 0, so Request's formula gives 3 seconds whatever it draws.
  if (o.maxLatencySeconds < o.minLatencySeconds) {
    Log::Warning("AdNetwork: latency_max_s is below latency_min_s; every load takes latency_min_s");
    o.maxLatencySeconds = o.minLatencySeconds;
  }
  o.initLatencySeconds = seconds("init_latency_s", o.initLatencySeconds, kMaxLatencySeconds);
  o.openLatencySeconds = seconds("open_latency_s", o.openLatencySeconds, kMaxLatencySeconds);
  o.closeLatencySeconds = seconds("close_latency_s", o.closeLatencySeconds, kMaxLatencySeconds);
  o.closeButtonSeconds = seconds("close_button_after_s", o.closeButtonSeconds, kMaxCloseButtonSeconds);
  o.headlessCloseSeconds = seconds("headless_close_after_s", o.headlessCloseSeconds, kMaxHeadlessCloseSeconds);
  std::string qa = s.GetString("ads.network.qa_mode", "none");
  if (auto mode = AdQaModeFromString(qa)) o.qaMode = *mode;
  else Log::Warning("AdNetwork: unknown QA mode '" + qa + "', none used");
  return o;
}

// ---------------------------------------------------------------- the network

AdNetwork& AdNetwork::Of(World& world) {
  // The first call creates the network and registers it, later calls find it. Without the
  // registration Run would not be called and no scheduled event would fall due.
  if (auto* n = world.Get<AdNetwork>()) return *n;
  auto& n = world.Emplace<AdNetwork>(world);
  world.AddSystem(FramePhase::Input, &n);
  return n;
}

AdNetwork::AdNetwork(World& world)
    : world_(world), options_(AdNetworkOptions::FromSettings(world.settings())),
      thread_(std::make_unique<WorkerThread>()) {}

AdNetwork::~AdNetwork() {
  // The worker is stopped while all members still exist; after that the pointer registered in Of
  // is taken out of the World.
  thread_->Stop();
  world_.RemoveSystem(this);
}

// Unscaled time, so slowing or pausing the game's own clock does not stretch the latencies.
double AdNetwork::Now() const { return world_.time().unscaledTime; }

double AdNetwork::RandomUnit() { return std::uniform_real_distribution<double>(0, 1)(world_.random()); }

AdOverlay& AdNetwork::overlay() {
  // Built at the first banner or interstitial to be drawn. The query methods test the pointer
  // instead of calling this, so asking about the screen does not create an overlay.
  if (!overlay_) {
    overlay_ = std::make_unique<AdOverlay>(world_);
    overlay_->onClose = [this] { CloseInterstitial(); };
  }
  return *overlay_;
}

void AdNetwork::SetRequestConfiguration(const RequestConfiguration& configuration) {
  configuration_ = configuration;
  // Only the number of test devices is traced, not their ids.
  nlohmann::json fields = {{"op", "configure"},
                           {"child_directed", configuration.tagForChildDirectedTreatment ==
                                                  TagForChildDirectedTreatment::True},
                           {"max_rating", ToString(configuration.maxAdContentRating)},
                           {"test_devices", configuration.testDeviceIds.size()}};
  world_.Trace("ad", fields);
}

void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  // A null handler is allowed: the initialisation still starts, there is just nobody to tell.
  if (onComplete) initHandlers_.push_back(std::move(onComplete));
  if (initialized_) {
    // Already up: the handler still hears it, on the network's thread.
    auto handlers = std::move(initHandlers_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
    // handlers are added.
    initHandlers_.clear();
    // Counted like a raised event, so a headless Run waits for these handlers too.
    ++raisedThisFrame_;
    thread_->Post([handlers] {
      for (auto& h : handlers) h(InitializationStatus{});
    });
    return;
  }
  // A call during the start-up only adds its handler, which is told together with the first
  // caller's.
  if (initializing_) return;
  initializing_ = true;
  world_.Trace("ad", {{"op", "initialize"}});
  Schedule(options_.initLatencySeconds, [this] {
    initialized_ = true;
    initializing_ = false;
    world_.Trace("ad", {{"op", "initialized"}});
    auto handlers = std::move(initHandlers_);
    initHandlers_.clear();
    ++raisedThisFrame_;
    thread_->Post([handlers] {
      for (auto& h : handlers) h(InitializationStatus{});
    });
    auto held = std::move(heldRequests_);
    heldRequests_.clear();
    // A unit destroyed while it was held is no longer Loading and sends no request.
    for (auto& unit : held)
      if (unit->state == AdUnit::State::Loading) Request(unit);
  });
}

// A density of zero or less counts as 1, which keeps the divisions by this value defined.
float AdNetwork::DeviceScale() const { return world_.device().density > 0 ? world_.device().density : 1.0f; }

AdSize AdNetwork::AnchoredAdaptiveBannerSizeForPortrait(int widthDp) const {
  const auto& d = world_.device();
  // The longer side is taken as the height, so the answer is the same when the device is held
  // sideways.
  float screenHeightDp = float(std::max(d.width, d.height)) / DeviceScale();
  // For 360 dp this is 56.25, rounded to 56. On a 1080 x 2400 screen of density 3 the height is
  // 800 dp, whose 15 % is far above 56, so 56 stands. A width of 800 dp gives 125, clamped to 90.
  int height = int(std::lround(widthDp * 50.0 / 320.0));
  height = std::clamp(height, 50, 90);
  // The outer max comes last so that the floor wins over the 15 % limit: a screen 300 dp high
  // would allow only 45, and the result is 50.
  height = std::max(50, std::min(height, int(screenHeightDp * 0.15f)));
  return {AdSize::Kind::AnchoredAdaptive, widthDp, height};
}

AdSize AdNetwork::FullWidthBannerSize() const {
  const auto& d = world_.device();
  float scale = DeviceScale();
  float heightDp = float(d.height) / scale;
  int height = heightDp <= 400 ? 32 : heightDp <= 720 ? 50 : 90;
  return {AdSize::Kind::FullWidth, int(float(d.width) / scale), height};
}

float AdNetwork::WidthInPixels(const AdSize& size) const {
  // The dp width of a full-width size was cut to a whole number, so scaling it back could fall
  // short: 1080 pixels at density 2.75 are 392 dp, which would give 1078. The device's width is
  // returned directly instead.
  if (size.kind == AdSize::Kind::FullWidth) return float(world_.device().width);
  return float(size.width) * DeviceScale();
}

float AdNetwork::HeightInPixels(const AdSize& size) const { return float(size.height) * DeviceScale(); }

bool AdNetwork::interstitialOnScreen() const { return overlay_ && overlay_->interstitialShown(); }
bool AdNetwork::closeButtonShown() const { return overlay_ && overlay_->closeButtonShown(); }
GameObject* AdNetwork::closeButtonObject() const {
  return overlay_ && overlay_->interstitialShown() ? overlay_->closeButton() : nullptr;
}

void AdNetwork::TraceAd(const char* op, const AdUnit& unit, nlohmann::json extra) {
  nlohmann::json fields = {{"op", op}, {"format", ToString(unit.format)}, {"unit", unit.unitId}};
  // The extra fields are written last, so one with the same key replaces op, format or unit.
  for (auto& [k, v] : extra.items()) fields[k] = v;
  world_.Trace("ad", fields);
}

void AdNetwork::Schedule(double delaySeconds, std::function<void()> atDue) {
  // The due time is absolute. The sequence number lets Run keep the order of scheduling when two
  // events fall due at the same time.
  pending_.push_back({Now() + delaySeconds, nextSeq_++, std::move(atDue)});
}

void AdNetwork::Raise(const std::shared_ptr<AdUnit>& unit, AdEvent AdUnit::*event, AdEventArgs args) {
  ++raisedThisFrame_;
  // The operation is begun here, on the main thread, before the worker sees the event. It replaces
  // whatever delivery the caller put in the arguments, so callers may leave it null.
  args.delivery = world_.mainThread().BeginOperation(0);
  thread_->Post([unit, event, args = std::move(args)] {
    // Tested on the worker just before the handlers, so a Destroy that comes after the post still
    // silences the event. The operation is completed either way, otherwise it would stay open.
    if (!unit->destroyed) ((*unit).*event).Raise(args);
    args.delivery->Complete([] {});  // nothing handed over: it ends empty
  });
}

std::shared_ptr<AdUnit> AdNetwork::MakeUnit(AdFormat format, std::string unitId, AdSize size, AdPosition position) {
  auto unit = std::make_shared<AdUnit>();
  unit->network = this;
  unit->format = format;
  unit->unitId = std::move(unitId);
  unit->size = size;
  unit->position = position;
  // Only a weak reference: the list does not keep a banner alive, and UpdateBannerOverlay removes
  // expired ones. Its order is the order of creation, which decides between several loaded
  // banners.
  if (format == AdFormat::Banner) banners_.push_back(unit);
  return unit;
}

void AdNetwork::Load(const std::shared_ptr<AdUnit>& unit) {
  if (unit->state == AdUnit::State::Destroyed) return;
  TraceAd("load", *unit);
  // Two loads in a row give generations 1 and 2; the answer scheduled for 1 then finds 2 and does
  // nothing.
  ++unit->generation;
  unit->state = AdUnit::State::Loading;
  // A banner being loaded again has just left Loaded, so it comes off the screen until the new
  // load succeeds.
  if (unit->format == AdFormat::Banner) UpdateBannerOverlay();
  if (!initialized_) {
    heldRequests_.push_back(unit);
    return;
  }
  Request(unit);
}

// The request goes out with the configuration in force now.
void AdNetwork::Request(const std::shared_ptr<AdUnit>& unit) {
  TraceAd("request", *unit,
          {{"child_directed", configuration_.tagForChildDirectedTreatment == TagForChildDirectedTreatment::True},
           {"max_rating", ToString(configuration_.maxAdContentRating)}});
  // Both draws happen whatever the mode, so a QA mode leaves the rest of the
  // run's random choices where they were.
  double latency = options_.minLatencySeconds + RandomUnit() * (options_.maxLatencySeconds - options_.minLatencySeconds);
  // The draws lie from 0 up to but not including 1, so a fill of 1 accepts every request and a
  // fill of 0 none. For the latency above, a draw of 0.25 with the defaults gives 0.4 + 0.25 x 1.6
  // = 0.8 seconds.
  bool filled = RandomUnit() < options_.fill;
  // The unit stays in Loading and neither event comes.
  if (options_.qaMode == AdQaMode::NeverLoad) return;
  if (options_.qaMode == AdQaMode::FailEveryLoad) filled = false;
  int generation = unit->generation;
  Schedule(latency, [this, unit, generation, filled] {
    if (unit->generation != generation || unit->state != AdUnit::State::Loading) return;
    if (filled) {
      // Set before the overlay update, which considers only units that are Loaded.
      unit->state = AdUnit::State::Loaded;
      TraceAd("loaded", *unit);
      if (unit->format == AdFormat::Banner) UpdateBannerOverlay();
      Raise(unit, &AdUnit::loaded, {});
    } else {
      unit->state = AdUnit::State::Failed;
      TraceAd("failed", *unit, {{"message", kNoFill}});
      Raise(unit, &AdUnit::failed, AdEventArgs{kNoFill, nullptr});
    }
  });
}

void AdNetwork::ShowInterstitial(const std::shared_ptr<AdUnit>& unit) {
  TraceAd("show", *unit);
  // A show that comes too early, or while another interstitial is up, is traced and otherwise
  // ignored. A loaded unit stays Loaded and can be shown later.
  if (unit->state != AdUnit::State::Loaded || interstitialOnScreen()) return;
  if (options_.qaMode == AdQaMode::NeverOpen) return;
  unit->state = AdUnit::State::Opening;
  int generation = unit->generation;
  Schedule(options_.openLatencySeconds, [this, unit, generation] {
    // A destroy or a new load during the opening latency changes the generation, and the ad does
    // not appear.
    if (unit->generation != generation || unit->state != AdUnit::State::Opening) return;
    unit->state = AdUnit::State::Shown;
    onScreen_ = unit;
    // Run measures both the close button's delay and the headless close from this moment.
    openedAt_ = Now();
    // With a delay of zero the button comes up together with the ad; otherwise Run adds it later.
    overlay().ShowInterstitial(unit->unitId, options_.closeButtonSeconds <= 0);
    TraceAd("opened", *unit);
    Raise(unit, &AdUnit::opening, {});
  });
}

// The close button (or, headless, the ad's own timer).
void AdNetwork::CloseInterstitial() {
  auto unit = onScreen_.lock();
  onScreen_.reset();
  if (overlay_) overlay_->HideInterstitial();
  if (!unit || unit->state != AdUnit::State::Shown) return;
  // The state changes at once, so IsShowing is false from here on, while the closed event follows
  // only after the close latency.
  unit->state = AdUnit::State::Closed;
  // The ad has left the screen, but its closed event is withheld.
  if (options_.qaMode == AdQaMode::NeverClose) return;
  // A double report comes back to back, before the app can react to the first.
  int reports = options_.qaMode == AdQaMode::CloseTwice ? 2 : 1;
  int generation = unit->generation;
  Schedule(options_.closeLatencySeconds, [this, unit, generation, reports] {
    // A destroy or a new load since the close drops the report.
    if (unit->generation != generation) return;
    for (int i = 0; i < reports; ++i) {
      TraceAd("closed", *unit);
      Raise(unit, &AdUnit::closed, {});
    }
  });
}

void AdNetwork::SetBannerHidden(const std::shared_ptr<AdUnit>& unit, bool hidden) {
  if (unit->state == AdUnit::State::Destroyed) return;
  TraceAd(hidden ? "hide" : "show", *unit);
  // Kept apart from the state, so it survives a reload: a banner hidden while loading stays hidden
  // once loaded.
  unit->hidden = hidden;
  UpdateBannerOverlay();
}

void AdNetwork::Destroy(const std::shared_ptr<AdUnit>& unit) {
  // Makes a second call harmless: the handles' destructors call this even after an explicit
  // Destroy.
  if (unit->state == AdUnit::State::Destroyed) return;
  TraceAd("destroy", *unit);
  bool wasUp = onScreen_.lock() == unit;
  unit->state = AdUnit::State::Destroyed;
  unit->destroyed = true;
  // Disowns whatever is still pending for the unit, while the flag above stops raises already
  // posted to the worker.
  ++unit->generation;
  if (wasUp) {
    onScreen_.reset();
    if (overlay_) overlay_->HideInterstitial();
  }
  if (unit->format == AdFormat::Banner) UpdateBannerOverlay();
}

// The last loaded banner that is not hidden is drawn.
void AdNetwork::UpdateBannerOverlay() {
  std::erase_if(banners_, [](auto& w) { return w.expired(); });
  std::shared_ptr<AdUnit> shown;
  // The loop runs to the end and the last match wins. With two loaded banners the one created
  // later is drawn, even if the other finished loading after it.
  for (auto& w : banners_)
    if (auto u = w.lock(); u && u->state == AdUnit::State::Loaded && !u->hidden) shown = u;
  if (!shown) {
    if (overlay_) overlay_->HideBanner();
    return;
  }
  overlay().ShowBanner(shown->unitId, WidthInPixels(shown->size), HeightInPixels(shown->size),
                       shown->position == AdPosition::Top);
}

void AdNetwork::Run(World&, FramePhase) {
  const double now = Now();
  // Due events in order of their due time, then of their scheduling; an
  // event may schedule another that is due at once.
  for (;;) {
    // Searched anew on each pass, because the work just run may have scheduled more events.
    auto it = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == pending_.end() || it->due > now + Time::kEpsilon) break;
    // Moved out and erased before it runs: the work may append to pending_, which can reallocate
    // the vector and invalidate the iterator.
    auto work = std::move(it->atDue);
    pending_.erase(it);
    work();
  }
  // Comes after the due events, so an ad opened in this frame is already seen. With the defaults,
  // one opened at 10 seconds gets its button at 13 and, headless, closes at 16, with its closed
  // event due at 16.2.
  if (auto unit = onScreen_.lock()) {
    double shownFor = now - openedAt_;
    if (!overlay().closeButtonShown() && shownFor + Time::kEpsilon >= options_.closeButtonSeconds)
      overlay().ShowCloseButton();
    if (world_.headless() && shownFor + Time::kEpsilon >= options_.headlessCloseSeconds) CloseInterstitial();
  }
  // Headless: the frame waits until the raised events have run their
  // handlers, so what they post is there for the next frame's drain.
  if (raisedThisFrame_ > 0 && world_.headless()) {
    // A marker posted behind the raised events; waiting for it relies on the worker running its
    // work in order. The reference to the local promise stays valid because this frame blocks
    // until it is set. If the post is refused there is no wait, as nothing would set it.
    std::promise<void> done;
    auto future = done.get_future();
    if (thread_->Post([&done] { done.set_value(); })) future.wait();
  }
  // Reset only here, so handlers posted by an Initialize call between two frames count towards the
  // next Run.
  raisedThisFrame_ = 0;
}

// ---------------------------------------------------------------- banner

BannerView::BannerView(World& world, std::string adUnitId, AdSize size, AdPosition position)
    : unit_(AdNetwork::Of(world).MakeUnit(AdFormat::Banner, std::move(adUnitId), size, position)) {}
BannerView::~BannerView() { Destroy(); }
AdEvent& BannerView::OnAdLoaded() { return unit_->loaded; }
AdEvent& BannerView::OnAdFailedToLoad() { return unit_->failed; }
AdEvent& BannerView::OnAdOpening() { return unit_->opening; }
AdEvent& BannerView::OnAdClosed() { return unit_->closed; }
// The request argument is not read; what is sent comes from the network's configuration.
void BannerView::LoadAd(const AdRequest&) { unit_->network->Load(unit_); }
void BannerView::Show() { unit_->network->SetBannerHidden(unit_, false); }
void BannerView::Hide() { unit_->network->SetBannerHidden(unit_, true); }
void BannerView::Destroy() { unit_->network->Destroy(unit_); }
// Zero again during a reload or after a failed one, since only the Loaded state counts.
float BannerView::GetHeightInPixels() const { return isLoaded() ? unit_->network->HeightInPixels(unit_->size) : 0; }
float BannerView::GetWidthInPixels() const { return isLoaded() ? unit_->network->WidthInPixels(unit_->size) : 0; }
const std::string& BannerView::adUnitId() const { return unit_->unitId; }
AdSize BannerView::size() const { return unit_->size; }
bool BannerView::isLoaded() const { return unit_->state == AdUnit::State::Loaded; }

// ---------------------------------------------------------------- interstitial

InterstitialAd::InterstitialAd(World& world, std::string adUnitId)
    : unit_(AdNetwork::Of(world).MakeUnit(AdFormat::Interstitial, std::move(adUnitId), {}, AdPosition::Top)) {}
InterstitialAd::~InterstitialAd() { Destroy(); }
AdEvent& InterstitialAd::OnAdLoaded() { return unit_->loaded; }
AdEvent& InterstitialAd::OnAdFailedToLoad() { return unit_->failed; }
AdEvent& InterstitialAd::OnAdOpening() { return unit_->opening; }
AdEvent& InterstitialAd::OnAdClosed() { return unit_->closed; }
void InterstitialAd::LoadAd(const AdRequest&) { unit_->network->Load(unit_); }
// False as soon as Show is accepted, because the unit then moves on to Opening.
bool InterstitialAd::IsLoaded() const { return unit_->state == AdUnit::State::Loaded; }
void InterstitialAd::Show() { unit_->network->ShowInterstitial(unit_); }
bool InterstitialAd::IsShowing() const {
  return unit_->state == AdUnit::State::Opening || unit_->state == AdUnit::State::Shown;
}
void InterstitialAd::Destroy() { unit_->network->Destroy(unit_); }
const std::string& InterstitialAd::adUnitId() const { return unit_->unitId; }

}  // namespace engine
