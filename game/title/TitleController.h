// Runs the title screen: pulses and shines the start button, starts the
// game loop, opens the settings, the share panel and the more-apps link,
// and on each visit's first frame offers the remotely configured
// announcement (only in the first 30 s after launch), the store-review
// prompt and the tracking-permission hook.
#pragma once
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/core/PlaySceneController.h"

#include <string>

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

namespace Kavuri::Pondra {

class ParentalGate;
class UguiCanvas;
class UguiCanvasSettings;

class TitleController : public engine::Component, public PlaySceneController {
public:
  static constexpr double kAnnouncementUntilSeconds = 30;  // game seconds since launch
  static constexpr float kPulseScale = 1.2f;
  static constexpr float kPulseSeconds = 0.8f;             // each way
  static constexpr float kShineWaitSeconds = 0.4f;
  static constexpr float kShineSweepSeconds = 0.3f;
  static constexpr float kShineRestSeconds = 2.5f;
  static constexpr float kShineEndX = 350;                 // anchored units
  static constexpr int kLoops = 1000;
  static constexpr const char* kMoreAppsQuery = "?utm_source=app&utm_campaign=bnr&utm_medium=zq4and";
  static constexpr const char* kStorePageUrl = "market://details?id=com.kavuri.android.pondra";

  // Preference keys of the review request.
  static constexpr const char* HOWMANYGAMES = "HOWMANYGAMES";
  static constexpr const char* NEVERDISPREVIEWREQUESTDIALOG = "NEVERDISPREVIEWREQUESTDIALOG";
  static constexpr const char* HOWMANYREVIEWREQUESTLATER = "HOWMANYREVIEWREQUESTLATER";
  static constexpr const char* LASTCALLREVIEWDATE = "LASTCALLREVIEWDATE";

  // Scene-set.
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Canvas> canvasLine;          // carries the LineController
  engine::Ref<engine::Canvas> canvasReviewDialog;  // inactive until the prompt opens
  engine::Ref<engine::Canvas> canvasCommonDialog;  // carries the CommonDialog; inactive until shown
  engine::Ref<UguiCanvas> canvasTitle;
  engine::Ref<UguiCanvas> canvasSettings;          // a UguiCanvasSettings
  engine::Ref<engine::RectTransform> startButtonParentRT;
  engine::Ref<engine::RectTransform> startButtonShineRT;
  // When set, links out of the game ask it first (parental gate).
  engine::Ref<ParentalGate> parentalGate;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void TitleStart();
  void StartPlayScene() override { TitleStart(); }

  // Bound to the title scene's controls.
  void ActionStart();
  void ActionMoreApps();
  void ActionLine();
  void ActionLineClose();
  void ActionSettings();
  void ActionSettingsClose();

  // The review request.
  void ReviewRequestDialogOpen();
  void CallReviewDialog();
  void actionReviewRequestYes();
  void actionReviewRequestLater();

  const engine::Sequence& pulseSequence() const { return seq; }
  const engine::Sequence& shineSequence() const { return seq2; }

private:
  void SettingHandlerOnChangeMusicMode(bool val);
  void SettingHandlerOnChangeSEMode(bool val);
  void CommonDialogClosed() {}
  // True when the dialog was set up and shown.
  bool OfferAnnouncement();
  std::string AnnouncementText() const;
  void ReviewDialog();
  UguiCanvasSettings* settingsCanvas() const;

  engine::Sequence seq;
  engine::Sequence seq2;
  // The remote text may arrive after the first frame (the fetch is still
  // under way on a first launch): until 30 s after launch a change of the
  // text is offered as on the first frame.
  bool watchAnnouncement_ = false;
  std::string watchedText_;
};

}  // namespace Kavuri::Pondra
