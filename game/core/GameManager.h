// The game loop's conductor: sets the engine up, moves Title -> Matching ->
// Driving -> Title with the loading canvas and an ad offer at each change,
// keeps the music and sound-effect settings and routes every sound request,
// and fits the UI areas to the safe area and the banner.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Callback.h"
#include "engine/core/Task.h"
#include "game/core/AdOffers.h"
#include "game/core/SingletonBehaviour.h"
#include "game/platform/TestMode.h"

#include <string>
#include <vector>

namespace engine {
class Camera;
class Canvas;
}  // namespace engine

namespace Kavuri::Pondra {

class ScreenLayer;
class SoundManager;
class UguiCanvas;

class GameManager : public SingletonBehaviour<GameManager> {
public:
  // Cache of a stored on/off setting.
  enum class settings_state { unknown = 0, on = 1, off = 2 };

  static constexpr const char* prefKeyMusicOn = "prefKeyMusicOn";
  static constexpr const char* prefKeySEOn = "prefKeySEOn";

  // Switches the engine log on at creation; nothing in the game sets it.
  // Each world has its own.
  static inline engine::WorldLocal<bool>& testMode = gameTestMode;

  // Scene-set.
  engine::Ref<engine::Camera> firstCamera;
  engine::Ref<engine::Camera> uiCamera;
  engine::Ref<SoundManager> soundManager;
  engine::Ref<engine::Canvas> canvasTransition;
  engine::Ref<UguiCanvas> canvasLoading;

  // Exactly three vehicle ids for the driving scene.
  std::vector<std::string> carIds;

  // Screen fitting.
  engine::Vec2 fitRectAnchorMin{0, 0};
  engine::Vec2 fitRectAnchorMax{1, 1};
  std::shared_ptr<engine::CallbackList<>> FitSizeCallBack;

  static bool AlreadyLoadSceneByPrefix(const std::string& sceneNamePrefix);
  // Empty when no loaded scene has the prefix.
  static std::string GetSceneByPrefix(const std::string& sceneNamePrefix);

  void LoadScene();
  void GoToMatching();
  void GoToDriving();
  void BackToTitle();
  void FirebaseRemoteConfigFetchEnd();

  // Settings.
  bool isMusicOn();
  void set_isMusicOn(bool value);
  bool isSEOn();
  void set_isSEOn(bool value);
  bool isJA() const;

  // Sound routing.
  void playBGM(const std::string& id, float delay);
  void stopBGM();
  void playSE(const std::string& id, float volume);
  void playSEDelay(const std::string& id, float delaySec, float volume);
  void muteBGM();
  void unmuteBGM();

  // The ad client found on the first frame; null when there is none.
  AdOffers* adClient() const { return dynamic_cast<AdOffers*>(googleMobileAdsClient.component()); }

  void Awake() override;
  void Start() override;
  void Update() override;

private:
  enum class Transition { ToMatching, ToDriving, ToTitle };

  engine::Task LoadSceneTask();
  engine::Task GoToMatchingTask();
  engine::Task GoToDrivingTask();
  engine::Task BackToTitleTask();
  engine::Task OfferAd(Transition transition);
  std::function<void()> EndCallbackFor(Transition transition);
  // The loading canvas as the layer the scene flow shows and hides; null when unset.
  ScreenLayer* LoadingLayer() const;

  void TitleStart();
  void MatchingStart();
  void DrivingStart();
  void EndAdCallBackAdAtGoToMatching();
  void EndAdCallBackAdAtGoToDriving();
  void EndAdCallBackAdAtBackToTitle();
  // An end callback runs once per offer; an ad that opens after the time-out
  // would call it again.
  void EndOffer(Transition transition);

  void FitSize();
  bool readSetting(settings_state& cache, const char* key);
  void writeSetting(settings_state& cache, const char* key, bool value);

  engine::Ref<engine::Component> googleMobileAdsClient;  // the GoogleMobileAdsClient, as AdOffers
  settings_state _isMusicOn = settings_state::unknown;
  settings_state _isSEOn = settings_state::unknown;
  engine::Rect safeArea;
  int w = 0;
  int h = 0;
  int offerSerial_ = 0;    // counts offers
  int endedOffer_ = 0;     // last offer whose end callback ran
};

}  // namespace Kavuri::Pondra
