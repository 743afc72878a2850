// GameManager: engine set-up, the scene flow with its ad offers, the sound
// settings and routing, and the screen fitting.
#include "game/core/GameManager.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/tween/Tween.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/core/PlaySceneController.h"
#include "game/core/ScreenLayer.h"
#include "game/core/SoundManager.h"
#include "game/core/Vehicles.h"
#include "game/services/FirebaseRemoteConfigVariables.h"

#include <algorithm>
#include <array>

namespace Kavuri::Pondra {

using engine::Log;
using engine::Task;
using engine::WaitRealSeconds;
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;

// ---------------------------------------------------------------- set-up

void GameManager::Awake() {
  SingletonBehaviour<GameManager>::Awake();
  auto& world = this->world();
  if (auto* cam = firstCamera.get()) cam->gameObject()->SetActive(true);
  if (auto* canvas = canvasTransition.get()) canvas->worldCamera = uiCamera;
  // A callback list that already exists is kept, so listeners registered on it before this point
  // are not lost.
  if (!FitSizeCallBack) FitSizeCallBack = std::make_shared<engine::CallbackList<>>();
  // The tweening engine's defaults, then: single tweens start at once,
  // sequences only when played.
  world.tweens().SetDefaultAutoKill(true);
  world.tweens().SetAutoPlay(engine::AutoPlay::TweenersOnly);
  world.time().targetFrameRate = 60;
  Log::SetEnabled(testMode.In(world));  // this world's switch
  world.screenNeverSleeps = true;
  world.multiTouchEnabled = false;
  const auto& device = world.device();
  // Safe area and screen size are read once here; FitSize works from these copies, not from the
  // device.
  safeArea = device.safeArea;
  w = device.width;
  h = device.height;
  fitRectAnchorMin = {0, 0};
  fitRectAnchorMax = {1, 1};
}

void GameManager::Start() {
  // The ad client is sought before the scene flow starts, because the scene tasks, the offers and
  // FitSize all reach it through adClient(). When none is found the reference stays empty and each
  // of them takes its path without ads.
  if (auto* obj = world().Find("GoogleMobileAdsClient"))
    googleMobileAdsClient = dynamic_cast<engine::Component*>(obj->GetComponent<AdOffers>());
  LoadScene();
  if (auto* config = FirebaseRemoteConfigVariables::Instance())
    config->Fetch([this] { FirebaseRemoteConfigFetchEnd(); });
}

// Polled every frame, but FitSize returns at once unless the ad client's change flag is set.
void GameManager::Update() { FitSize(); }

// ---------------------------------------------------------------- scene names

bool GameManager::AlreadyLoadSceneByPrefix(const std::string& sceneNamePrefix) {
  return !GetSceneByPrefix(sceneNamePrefix).empty();
}

// Returns the full name of the first loaded scene that matches, so a caller can unload a scene
// knowing only how its name begins.
std::string GameManager::GetSceneByPrefix(const std::string& sceneNamePrefix) {
  auto* world = engine::World::Current();
  if (!world) return {};
  for (auto* scene : world->loadedScenes())
    if (scene->name().starts_with(sceneNamePrefix)) return scene->name();
  return {};
}

// ---------------------------------------------------------------- flow

void GameManager::LoadScene() { StartTask(LoadSceneTask()); }
void GameManager::GoToMatching() { StartTask(GoToMatchingTask()); }
void GameManager::GoToDriving() { StartTask(GoToDrivingTask()); }
void GameManager::BackToTitle() { StartTask(BackToTitleTask()); }

// Starts play in whichever scene is already loaded, and loads Title when none of the three is.
// Title wins if several are loaded, then Matching, then Driving.
Task GameManager::LoadSceneTask() {
  auto deactivateFirstCamera = [this] {
    if (auto* cam = firstCamera.get()) cam->gameObject()->SetActive(false);
  };
  if (!AlreadyLoadSceneByPrefix("Title") && !AlreadyLoadSceneByPrefix("Matching") &&
      !AlreadyLoadSceneByPrefix("Driving")) {
    auto op = world().LoadSceneAsync("Title");
    if (op) op->allowSceneActivation = true;
    co_await op;
    // FitSize does nothing without this flag, so it is raised to force a fit once Title is in.
    if (auto* ad = adClient()) ad->isChangeBannerHeightInPixels = true;
    FitSize();
  } else if (!AlreadyLoadSceneByPrefix("Title")) {
    if (AlreadyLoadSceneByPrefix("Matching")) {
      deactivateFirstCamera();
      MatchingStart();
      co_return;
    }
    // Only Driving can be loaded at this point. It is being entered without the matching scene
    // before it, so three vehicle ids are drawn here first.
    deactivateFirstCamera();
    // Shuffle by giving each id a fresh random 128-bit key.
    struct Keyed {
      unsigned long long hi, lo;
      std::string id;
    };
    std::vector<Keyed> ids;
    for (int i = 1; i <= kVehicleCount; ++i) {
      auto& rng = world().random();
      unsigned long long hi = rng(), lo = rng();
      ids.push_back({hi, lo, std::to_string(i)});
    }
    std::sort(ids.begin(), ids.end(), [](const Keyed& a, const Keyed& b) {
      // The low half decides only when the high halves are equal.
      return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    });
    // Each id from 1 to kVehicleCount occurs once in the list, so the three taken are distinct.
    // This needs kVehicleCount to be at least 3.
    carIds = {ids[0].id, ids[1].id, ids[2].id};
    DrivingStart();
    co_return;
  }
  // Both Title paths meet here, whether it was just loaded or already present; the first camera
  // stays on until the load is over.
  deactivateFirstCamera();
  TitleStart();
}

namespace {
// Whether the pictures still being decoded (a page decodes the later scenes'
// pictures while the title shows) are in; the scenes that draw them wait
// for it behind the loading layer.
bool PicturesIn() { return engine::PicturesDecoded(); }
}  // namespace

// The loading layer goes up before the old scene is unloaded and covers the gap until the new one
// is in. Play does not start here: OfferAd leads to EndOffer, which calls MatchingStart.
Task GameManager::GoToMatchingTask() {
  if (auto* loading = LoadingLayer()) loading->Show();
  co_await world().UnloadSceneAsync("Title");
  if (!PicturesIn()) co_await engine::WaitUntil{PicturesIn};
  co_await world().LoadSceneAsync("Matching");
  co_await OfferAd(Transition::ToMatching);
}

Task GameManager::GoToDrivingTask() {
  if (auto* loading = LoadingLayer()) loading->Show();
  co_await world().UnloadSceneAsync("Matching");
  if (!PicturesIn()) co_await engine::WaitUntil{PicturesIn};
  co_await world().LoadSceneAsync("Driving");
  co_await OfferAd(Transition::ToDriving);
}

// Title can be reached from either of the other scenes, so each is unloaded only if it is loaded.
Task GameManager::BackToTitleTask() {
  if (auto* loading = LoadingLayer()) loading->Show();
  if (AlreadyLoadSceneByPrefix("Matching")) co_await world().UnloadSceneAsync(GetSceneByPrefix("Matching"));
  if (AlreadyLoadSceneByPrefix("Driving")) co_await world().UnloadSceneAsync(GetSceneByPrefix("Driving"));
  co_await world().LoadSceneAsync("Title");
  co_await OfferAd(Transition::ToTitle);
}

// Numbers the offer and returns a callback that ends it at most once. The first offer gets serial
// 1 while endedOffer_ is 0, so its callback runs and sets endedOffer_ to 1; a second call finds 1
// >= 1 and is ignored. Once offer 2 has ended, a late call from offer 1 is ignored as well.
std::function<void()> GameManager::EndCallbackFor(Transition transition) {
  int serial = ++offerSerial_;
  engine::Ref<GameManager> self(this);
  return [self, serial, transition] {
    // The ad client may hold the callback longer than this manager lives, so the manager is
    // reached through a Ref and checked.
    GameManager* gm = self.get();
    if (!gm) return;
    if (gm->endedOffer_ >= serial) {
      Log::Info("GameManager: the end callback of this ad offer already ran; ignored");
      return;
    }
    // Marked as ended before EndOffer runs, so a repeated call from inside it would already be
    // ignored.
    gm->endedOffer_ = serial;
    gm->EndOffer(transition);
  };
}

// Ends a scene change in one of two ways. With an interstitial ready, the ad client's callback
// starts the new scene; without one, this task calls the same kind of callback itself after one
// second.
Task GameManager::OfferAd(Transition transition) {
  auto* ad = adClient();
  if (ad && ad->isReadyInterstitial()) {
    // Set before the offer is made, so the callback in place belongs to this transition and not to
    // the previous one.
    ad->CallBackAction = EndCallbackFor(transition);
    ad->callInterstitialAd(2);
    // Counted from the call, this is one second past the offer's two-second delay. Only the
    // loading layer is hidden then; the scene still waits for the callback.
    co_await WaitRealSeconds{3};
    if (auto* loading = LoadingLayer()) loading->Hide();
    co_return;
  }
  auto end = EndCallbackFor(transition);
  co_await WaitRealSeconds{1};
  end();
}

void GameManager::EndOffer(Transition transition) {
  switch (transition) {
    case Transition::ToMatching: EndAdCallBackAdAtGoToMatching(); break;
    case Transition::ToDriving: EndAdCallBackAdAtGoToDriving(); break;
    case Transition::ToTitle: EndAdCallBackAdAtBackToTitle(); break;
  }
}

void GameManager::EndAdCallBackAdAtGoToMatching() {
  // Hidden here as well, because the callback may come before OfferAd's three seconds are up, and
  // the path without an ad hides the layer nowhere else.
  if (auto* loading = LoadingLayer()) loading->Hide();
  MatchingStart();
}

void GameManager::EndAdCallBackAdAtGoToDriving() {
  if (auto* loading = LoadingLayer()) loading->Hide();
  DrivingStart();
}

void GameManager::EndAdCallBackAdAtBackToTitle() {
  if (auto* loading = LoadingLayer()) loading->Hide();
  TitleStart();
}

// Null when no canvas is set or its component is not a ScreenLayer, so callers check the result.
ScreenLayer* GameManager::LoadingLayer() const { return dynamic_cast<ScreenLayer*>(canvasLoading.component()); }

namespace {
// The play-scene controller on the first root object of that name in the
// loaded scene of that name.
PlaySceneController* FindController(engine::World& world, std::string_view sceneName, std::string_view objectName) {
  engine::Scene* scene = world.GetSceneByName(sceneName);
  if (!scene) {
    Log::Error("GameManager: scene not loaded: " + std::string(sceneName));
    return nullptr;
  }
  // Only root objects are searched; a controller placed under another object is not found.
  for (auto* root : scene->rootObjects())
    if (root->name() == objectName) return root->GetComponent<PlaySceneController>();
  Log::Error("GameManager: no root object " + std::string(objectName) + " in " + std::string(sceneName));
  return nullptr;
}
}  // namespace

void GameManager::TitleStart() {
  Log::Info("TitleStart");
  if (auto* c = FindController(world(), "Title", "TitleController")) c->StartPlayScene();
}

void GameManager::MatchingStart() {
  if (auto* c = FindController(world(), "Matching", "MatchingController")) c->StartPlayScene();
}

void GameManager::DrivingStart() {
  if (auto* c = FindController(world(), "Driving", "DrivingController")) c->StartPlayScene();
}

// Runs when the remote fetch calls back. The refit is forced even with the banner switched off,
// since FitSize reads the same switch and may have to give the banner's room back.
void GameManager::FirebaseRemoteConfigFetchEnd() {
  auto* ad = adClient();
  if (!ad) return;
  auto* config = FirebaseRemoteConfigVariables::Instance();
  if (config && config->Banner_on()) ad->RequestBanner();
  ad->isChangeBannerHeightInPixels = true;
  FitSize();
}

// ---------------------------------------------------------------- fitting

void GameManager::FitSize() {
  auto* ad = adClient();
  // Without an ad client no fit takes place and the anchors keep the full-screen values from
  // Awake.
  if (!ad || !ad->isChangeBannerHeightInPixels) return;
  float offsetPixel = (ad->bannerHeightInPixels + ad->bannerMarginPixels) + ad->safeAreaOffsetPixels;
  auto* config = FirebaseRemoteConfigVariables::Instance();
  if (config && !config->Banner_on()) offsetPixel = 0;
  float x = safeArea.x, y = safeArea.y, width = safeArea.width, height = safeArea.height;
  float fw = float(w), fh = float(h);
  // The bottom edge is the larger of the safe area's lower edge and the banner's room, not their
  // sum. On a screen 2000 pixels high with y = 60 and an offset of 150, the anchor is 150 / 2000 =
  // 0.075; with the banner off it is 60 / 2000 = 0.03.
  engine::Vec2 anchorMin{x / fw, (y > offsetPixel ? y : offsetPixel) / fh};
  engine::Vec2 anchorMax{(x + width) / fw, (y + height) / fh};
  fitRectAnchorMin = anchorMin;
  fitRectAnchorMax = anchorMax;
  using engine::NumberText;
  Log::Info("■ FitSize Info\n"
            "w: " + std::to_string(w) + "\n"
            "h: " + std::to_string(h) + "\n"
            "googleMobileAdsClient.bannerHeightInPixels: " + NumberText(ad->bannerHeightInPixels) + "\n"
            "googleMobileAdsClient.bannerMarginPixels: " + NumberText(ad->bannerMarginPixels) + "\n"
            "googleMobileAdsClient.safeAreaOffsetPixels: " + NumberText(ad->safeAreaOffsetPixels) + "\n"
            "offsetPixel: " + NumberText(offsetPixel) + "\n"
            "safeArea: (x:" + NumberText(safeArea.x) + ", y:" + NumberText(safeArea.y) +
            ", width:" + NumberText(safeArea.width) + ", height:" + NumberText(safeArea.height) + ")\n"
            "anchorMin: " + NumberText(anchorMin.x) + ", " + NumberText(anchorMin.y) + "\n"
            "anchorMax: " + NumberText(anchorMax.x) + ", " + NumberText(anchorMax.y) + "\n"
            "fitRectAnchorMin: " + NumberText(fitRectAnchorMin.x) + ", " + NumberText(fitRectAnchorMin.y) + "\n"
            "fitRectAnchorMax: " + NumberText(fitRectAnchorMax.x) + ", " + NumberText(fitRectAnchorMax.y) + "\n");
  // Listeners run after both anchors are stored, so they can read the new values.
  if (FitSizeCallBack) FitSizeCallBack->Invoke();
  ad->isChangeBannerHeightInPixels = false;
}

// ---------------------------------------------------------------- settings

bool GameManager::readSetting(settings_state& cache, const char* key) {
  // The stored value is read only while the cache is unknown. A missing key reads as 1, so
  // settings start as on; a stored value other than 1 counts as off.
  if (cache == settings_state::unknown)
    cache = world().prefs().GetInt(key, 1) == 1 ? settings_state::on : settings_state::off;
  return cache == settings_state::on;
}

// Updates the cache together with the stored value, so the next read agrees without going back to
// the preferences, and saves at once.
void GameManager::writeSetting(settings_state& cache, const char* key, bool value) {
  cache = value ? settings_state::on : settings_state::off;
  world().prefs().SetInt(key, value ? 1 : 0);
  world().prefs().Save();
}

bool GameManager::isMusicOn() { return readSetting(_isMusicOn, prefKeyMusicOn); }
void GameManager::set_isMusicOn(bool value) { writeSetting(_isMusicOn, prefKeyMusicOn, value); }
bool GameManager::isSEOn() { return readSetting(_isSEOn, prefKeySEOn); }
void GameManager::set_isSEOn(bool value) { writeSetting(_isSEOn, prefKeySEOn, value); }

bool GameManager::isJA() const { return world().device().language == "Japanese"; }

// ---------------------------------------------------------------- sound routing

void GameManager::playBGM(const std::string& id, float delay) {
  // The setting is checked only when music is started; switching it off does not stop music
  // already playing.
  if (!isMusicOn()) return;
  if (auto* sm = soundManager.get()) sm->playBGM(id, delay);
}

// Not gated by the music setting, so music started earlier can still be stopped after the setting
// is switched off.
void GameManager::stopBGM() {
  if (auto* sm = soundManager.get()) sm->stopBGM();
}

void GameManager::playSE(const std::string& id, float volume) {
  if (!isSEOn()) return;
  if (auto* sm = soundManager.get()) sm->playSE(id, volume);
}

// The setting is checked when the request is made, not when the delay has passed.
void GameManager::playSEDelay(const std::string& id, float delaySec, float volume) {
  if (!isSEOn()) return;
  if (auto* sm = soundManager.get()) sm->playSEDelay(id, delaySec, volume);
}

// Muting leaves the stored music setting untouched.
void GameManager::muteBGM() {
  if (auto* sm = soundManager.get()) sm->muteBGM();
}

void GameManager::unmuteBGM() {
  if (auto* sm = soundManager.get()) sm->unmuteBGM();
}

}  // namespace Kavuri::Pondra
