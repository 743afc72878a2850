/*
 * Runs the title screen's buttons, settings, announcement and review prompt. Awake wires the
 * settings canvas, the cameras and the looping button animations; Start then offers the
 * announcement, considers the review prompt and signals the ATT dialog. If no announcement was
 * shown, Update watches the remote text until a time limit. The button handlers lead to other
 * canvases, to matching, or out of the game through the parental gate. Counts, the yes answer and
 * the last prompt's date live in the preferences, so the review decision carries over between
 * runs.
 */
#include "game/title/TitleController.h"

#include "engine/base/Log.h"
#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/net/WallClock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "engine/world2d/Camera.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/services/ATTDialog.h"
#include "game/services/FirebaseAnalyticsUtility.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/title/CommonDialog.h"
#include "game/title/LineController.h"
#include "game/title/ParentalGate.h"
#include "game/title/ReviewDate.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasSettings.h"

#include <exception>

namespace Kavuri::Pondra {

namespace {

using Kavuri::Helper::Firebase::FirebaseAnalyticsUtility;
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;
using Dialog = Kavuri::Helper::CommonDialog::CommonDialog;

void UseCamera(engine::Canvas* canvas, engine::Camera* camera) {
  if (!canvas) return;
  canvas->worldCamera = camera;
  canvas->renderMode = camera ? engine::RenderMode::ScreenSpaceCamera : engine::RenderMode::ScreenSpaceOverlay;
}

}  // namespace

// Null when the canvas is unset or of another type, so callers test it. Showing and hiding need no
// cast and use canvasSettings itself.
UguiCanvasSettings* TitleController::settingsCanvas() const {
  return dynamic_cast<UguiCanvasSettings*>(canvasSettings.get());
}

void TitleController::Awake() {
  if (auto* settings = settingsCanvas()) {
    settings->OnClose.Add(this, [this] { ActionSettingsClose(); });
    settings->OnChangeMusicMode.Add(this, [this](bool val) { SettingHandlerOnChangeMusicMode(val); });
    settings->OnChangeSEMode.Add(this, [this](bool val) { SettingHandlerOnChangeSEMode(val); });
  }

  auto* gm = GameManager::Instance();
  engine::Camera* uiCamera = gm ? gm->uiCamera.get() : nullptr;
  UseCamera(canvas.get(), uiCamera);
  UseCamera(canvasLine.get(), uiCamera);
  UseCamera(canvasCommonDialog.get(), uiCamera);
  UseCamera(canvasReviewDialog.get(), uiCamera);

  auto& tweens = world().tweens();
  if (auto* parent = startButtonParentRT.get()) {
    seq = tweens.Sequence();
    // One loop grows the parent to kPulseScale and brings it back to 1, so a parent that starts at
    // scale 1 passes into the next loop without a jump.
    seq.Append(engine::TweenScale(tweens, parent->transform(), kPulseScale, kPulseSeconds).SetEase(engine::Ease::OutQuad))
        .Append(engine::TweenScale(tweens, parent->transform(), 1.0f, kPulseSeconds).SetEase(engine::Ease::InQuad))
        .SetLoops(kLoops, engine::LoopType::Restart)
        .SetAutoKill(true)
        .Play();
  }
  if (auto* shine = startButtonShineRT.get()) {
    seq2 = tweens.Sequence();
    // One loop waits, sweeps the shine to kShineEndX and rests; the restart then puts it back at
    // its starting x for the next sweep.
    seq2.AppendInterval(kShineWaitSeconds)
        .Append(engine::AnchorPosXTo(*shine, kShineEndX, kShineSweepSeconds).SetEase(engine::Ease::Linear))
        .AppendInterval(kShineRestSeconds)
        .SetLoops(kLoops, engine::LoopType::Restart)
        .SetAutoKill(true)
        .Play();
  }
}

void TitleController::Start() {
  auto* gm = GameManager::Instance();
  if (auto* settings = settingsCanvas(); settings && gm) settings->SetParameter(gm->isMusicOn(), gm->isSEOn());

  // An offer that shows nothing leaves its text in watchedText_, so Update tries again only when
  // the text changes and does not parse the same one each frame. Past the time limit the
  // announcement is neither offered nor watched.
  if (world().time().time < kAnnouncementUntilSeconds && !OfferAnnouncement()) {
    watchAnnouncement_ = true;
    watchedText_ = AnnouncementText();
  }

  ReviewDialog();

  engine::GameObject* attObject = world().Find("CanvasATTDialog");
  auto* att = attObject ? attObject->GetComponent<Kavuri::Helper::ATTDialog::ATTDialog>() : nullptr;
  if (att) att->FirebaseRemoteConfigFetchEnd();
  else engine::Log::Warning("TitleController: no CanvasATTDialog in the title scene");
}

void TitleController::Update() {
  if (!watchAnnouncement_) return;
  // The limit is tested before the text, so a text that arrives late does not pop up over a player
  // already using the title.
  if (world().time().time >= kAnnouncementUntilSeconds) {
    watchAnnouncement_ = false;
    return;
  }
  std::string text = AnnouncementText();
  if (text == watchedText_) return;
  watchedText_ = std::move(text);
  if (OfferAnnouncement()) watchAnnouncement_ = false;
}

std::string TitleController::AnnouncementText() const {
  auto* config = FirebaseRemoteConfigVariables::Instance();
  return config ? config->CommonDialog_contents() : std::string();
}

// Whatever goes wrong here (a text that is not JSON, a member of the wrong
// type, a scene without the dialog) shows no dialog and leaves the rest of
// the first frame to run.
bool TitleController::OfferAnnouncement() {
  try {
    const std::string contents = AnnouncementText();
    if (contents.empty()) return false;
    const auto record = Dialog::CommonDialogSettings::FromJson(contents);
    if (!record.isDisplay) return false;
    engine::Canvas* dialogCanvas = canvasCommonDialog.get();
    Dialog* dialog = dialogCanvas ? dialogCanvas->GetComponent<Dialog>() : nullptr;
    if (!dialog) throw std::runtime_error("no CommonDialog on the announcement canvas");
    // The dialog keeps the callback and may call it after this controller is gone, so it holds a
    // Ref and checks it instead of using this.
    engine::Ref<TitleController> self(this);
    dialog->SetUpDialog(record, [self] {
      if (auto* title = self.get()) title->CommonDialogClosed();
    });
    dialogCanvas->gameObject()->SetActive(true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TitleController::OnDestroy() {
  // The World ends every object before its tween engine, so the engine is
  // still there for this.
  seq.Kill(false);
  seq2.Kill(false);
  seq = {};
  seq2 = {};
}

void TitleController::TitleStart() {
  if (auto* title = canvasTitle.get()) title->Show();
  if (auto* gm = GameManager::Instance()) gm->playBGM("title", 0.5f);
}

void TitleController::ActionStart() {
  auto* gm = GameManager::Instance();
  if (gm) gm->playSE("button_main", 1);
  // The move to matching is handed over as the hide's callback. It looks the manager up anew
  // instead of keeping gm, which could be gone by then.
  if (auto* title = canvasTitle.get()) title->HideWithAnimation(0, [] {
      if (auto* manager = GameManager::Instance()) manager->GoToMatching();
    });
}

void TitleController::ActionMoreApps() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button", 1);
  engine::World* w = &world();
  // The gate may run this much later, so it captures the World and not this controller.
  ParentalGate::Guard(parentalGate, [w] { w->OpenURL(w->settings().GetString("web.site_url") + kMoreAppsQuery); });
}

void TitleController::ActionLine() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  if (auto* panel = canvasLine.get())
    if (auto* line = panel->GetComponent<Kavuri::Helper::Line::LineController>()) line->ActionOpen();
}

void TitleController::ActionLineClose() {
  if (auto* panel = canvasLine.get())
    if (auto* line = panel->GetComponent<Kavuri::Helper::Line::LineController>()) line->ActionClose();
}

void TitleController::ActionSettings() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  if (auto* settings = canvasSettings.get()) settings->ShowWithAnimation(0);
}

void TitleController::ActionSettingsClose() {
  if (auto* settings = canvasSettings.get()) settings->HideWithAnimation(0);
}

void TitleController::SettingHandlerOnChangeMusicMode(bool val) {
  auto* gm = GameManager::Instance();
  if (!gm) return;
  gm->set_isMusicOn(val);
  // The flag is read back after storing, so the music follows what the manager holds and not the
  // argument.
  if (gm->isMusicOn()) gm->playBGM("title", 0.5f);
  else if (auto* sound = gm->soundManager.get()) sound->stopBGM();
}

void TitleController::SettingHandlerOnChangeSEMode(bool val) {
  if (auto* gm = GameManager::Instance()) gm->set_isSEOn(val);
}

// ---------------------------------------------------------------- review request

namespace {
// The stored count plus one, stored (not saved); a count at the limit of its
// integer stays there, with a warning.
int CountUp(engine::PrefStore& prefs, const char* key) {
  bool saturated = false;
  const int count = engine::AddSaturated(prefs.GetInt(key, 0), 1, &saturated);
  if (saturated)
    engine::Log::Warning(std::string("TitleController: ") + key + " is at its limit " + std::to_string(count) +
                         " and stays there");
  prefs.SetInt(key, count);
  return count;
}
}  // namespace

// Counts this visit, then opens the prompt only if each test passes in turn: switched on, not yet
// answered with yes, put off fewer than endCount times, enough visits, and enough minutes since
// the last prompt. The count is saved first, so visits add up even while the prompt is switched
// off.
void TitleController::ReviewDialog() {
  engine::PrefStore& prefs = world().prefs();
  const int count = CountUp(prefs, HOWMANYGAMES);
  prefs.Save();
  engine::Log::Info(std::to_string(count));

  auto* config = FirebaseRemoteConfigVariables::Instance();
  const bool on = config ? config->ReviewRequest_on() : FirebaseRemoteConfigVariables::DEFAULT_ReviewRequest_on;
  if (!on) return;
  if (prefs.GetInt(NEVERDISPREVIEWREQUESTDIALOG, 0) == 1) return;

  const std::int64_t endCount =
      config ? config->ReviewRequest_endCount() : FirebaseRemoteConfigVariables::DEFAULT_ReviewRequest_endCount;
  // With an endCount of 3, the third "later" stores 3 and the prompts stop unless the remote value
  // rises. An endCount of 0 stops them from the start.
  if (prefs.GetInt(HOWMANYREVIEWREQUESTLATER, 0) >= endCount) {
    if (auto* analytics = FirebaseAnalyticsUtility::Instance()) analytics->SetUserPropertyReviewRequestNever();
    return;
  }
  const std::int64_t startCount =
      config ? config->ReviewRequest_startCount() : FirebaseRemoteConfigVariables::DEFAULT_ReviewRequest_startCount;
  if (count < startCount) return;

  const auto now = engine::WallClock::Of(world()).Now();
  const std::string last = prefs.GetString(LASTCALLREVIEWDATE);
  if (!last.empty()) {
    // A text that does not parse counts as the earliest date: the prompt is due.
    if (auto then = ParseReviewDate(last)) {
      const std::int64_t interval = config ? config->ReviewRequest_retryInterval()
                                           : FirebaseRemoteConfigVariables::DEFAULT_ReviewRequest_retryInterval;
      // With an interval of 1440, a prompt 1439.5 minutes ago still blocks this one, and one
      // exactly 1440 minutes ago does not. A clock set back gives negative minutes, which block
      // too for any interval of 0 or more.
      if (MinutesBetween(*then, now) < double(interval)) return;
    }
  }
  // Stamped when the prompt opens, not when it is answered, so a prompt left without an answer
  // also waits out the interval.
  prefs.SetString(LASTCALLREVIEWDATE, FormatReviewDate(now));
  prefs.Save();
  ReviewRequestDialogOpen();
}

void TitleController::ReviewRequestDialogOpen() {
  if (auto* prompt = canvasReviewDialog.get()) prompt->gameObject()->SetActive(true);
}

// Opens the prompt past all the tests of ReviewDialog, and leaves its counts and date untouched.
void TitleController::CallReviewDialog() { ReviewRequestDialogOpen(); }

void TitleController::actionReviewRequestYes() {
  engine::Ref<TitleController> self(this);
  // Everything waits for the gate: giving up there records no answer and leaves the prompt open.
  ParentalGate::Guard(parentalGate, [self] {
    TitleController* title = self.get();
    if (!title) return;
    if (auto* analytics = FirebaseAnalyticsUtility::Instance()) {
      analytics->LogEventReviewRequestYes();
      analytics->SetUserPropertyReviewRequestYes();
    }
    if (auto* prompt = title->canvasReviewDialog.get()) prompt->gameObject()->SetActive(false);
    engine::World& w = title->world();
    // Saved before the link opens, so the yes is kept even if the game does not come back from the
    // store page. ReviewDialog reads this 1 and stops asking.
    w.prefs().SetInt(NEVERDISPREVIEWREQUESTDIALOG, 1);
    w.prefs().Save();
    w.OpenURL(w.settings().GetString("web.store_page_url", kStorePageUrl));
  });
}

// No link is opened, so no gate is asked. The raised count is what ReviewDialog holds against
// endCount on the next visit.
void TitleController::actionReviewRequestLater() {
  if (auto* analytics = FirebaseAnalyticsUtility::Instance()) {
    analytics->LogEventReviewRequestLater();
    analytics->SetUserPropertyReviewRequestLater();
  }
  engine::PrefStore& prefs = world().prefs();
  CountUp(prefs, HOWMANYREVIEWREQUESTLATER);
  prefs.Save();
  if (auto* prompt = canvasReviewDialog.get()) prompt->gameObject()->SetActive(false);
}

}  // namespace Kavuri::Pondra
