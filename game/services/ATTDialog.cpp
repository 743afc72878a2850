/*
 * Drives a three-frame panel found by path under this component's object, holding no state of its
 * own. Awake hands the language to the adjusters and hides the panel; DispATT turns the remote
 * config type into a ShowDialog call, which picks the frame through SetFrame. ATTCallBack then
 * passes the status to analytics and closes the panel. The analytics and config singletons may be
 * absent, in which case reports are dropped and defaults are used.
 */
#include "game/services/ATTDialog.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "game/services/ATTDialog/UguiImageAdjuster.h"
#include "game/services/ATTDialog/UguiTextAdjuster.h"
#include "game/services/FirebaseAnalyticsUtility.h"
#include "game/services/FirebaseRemoteConfigVariables.h"

#include <string>

namespace Kavuri::Helper::ATTDialog {

namespace {

using Kavuri::Helper::Firebase::FirebaseAnalyticsUtility;
using Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables;

template <class T>
void SetLanguage(engine::GameObject* root, const char* path, bool ja) {
  // A missing object or adjuster is skipped, so a layout without one of the paths still loads.
  if (auto* object = root->Find(path))
    if (auto* adjuster = object->GetComponent<T>()) adjuster->isJA = ja;
}

}  // namespace

bool ATTDialog::isJA() const { return world().device().language == "Japanese"; }

// The adjusters read isJA in their Start, so the flag has to reach them before that; setting it
// later would change nothing on screen.
void ATTDialog::Awake() {
  const bool ja = isJA();
  engine::GameObject* root = gameObject();
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame/Title", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame/Caption", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame/Button/Text", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame2/Upper/Title", ja);
  SetLanguage<UguiImageAdjuster>(root, "ATTDialog/Frame2/Upper/Fig", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame2/Caption", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame2/Button/Text", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame3/Upper/Title", ja);
  SetLanguage<UguiImageAdjuster>(root, "ATTDialog/Frame3/Upper/Fig", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame3/Caption", ja);
  SetLanguage<UguiTextAdjuster>(root, "ATTDialog/Frame3/Button/Text", ja);
  if (auto* dialog = root->Find("ATTDialog"); dialog && dialog->activeSelf()) dialog->SetActive(false);
}

void ATTDialog::FirebaseRemoteConfigFetchEnd() {}
void ATTDialog::ActionButton() {}

void ATTDialog::DispATT() {
  const int type = int(TrackingPermissionDialog_type());
  // Other types, such as 0, show nothing here, which is how the config can keep the dialog away.
  if (type == 1 || type == 2 || type == 3) ShowDialog(type);
}

void ATTDialog::SetFrame(const char* path, bool visible) {
  if (auto* frame = gameObject()->Find(path))
    if (auto* group = frame->GetComponent<engine::CanvasGroup>()) {
      // The frame object stays active, so alpha alone would leave an invisible frame able to take
      // touches; the two input flags must follow it.
      group->alpha = visible ? 1 : 0;
      group->interactable = visible;
      group->blocksRaycasts = visible;
    }
}

void ATTDialog::ShowDialog(int type) {
  if (auto* dialog = gameObject()->Find("ATTDialog")) dialog->SetActive(true);
  // The first frame is also the fallback: a direct call with type 7 shows it, while 2 and 3
  // replace it. Exactly one of the three conditions holds for a given type.
  SetFrame("ATTDialog/Frame", type != 2 && type != 3);
  SetFrame("ATTDialog/Frame2", type == 2);
  SetFrame("ATTDialog/Frame3", type == 3);
}

void ATTDialog::HideDialog() {
  if (auto* dialog = gameObject()->Find("ATTDialog")) dialog->SetActive(false);
}

void ATTDialog::ATTCallBack(int status) {
  engine::Log::Info("CallBackStatus: " + std::to_string(status));
  SetUserPropertyATTStatus(status);
  LogEventATTDialogCallback(status);
  HideDialog();
}

// Without an analytics instance the status is dropped, not queued.
void ATTDialog::SetUserPropertyATTStatus(int status) {
  if (auto* analytics = FirebaseAnalyticsUtility::Instance()) analytics->SetUserPropertyATTStatus(status);
}

void ATTDialog::SetUserPropertyIOSVersion(float version) {
  if (auto* analytics = FirebaseAnalyticsUtility::Instance()) analytics->SetUserPropertyIOSVersion(version);
}

void ATTDialog::LogEventATTDialogCallback(int status) {
  if (auto* analytics = FirebaseAnalyticsUtility::Instance()) analytics->LogEventATTDialogCallback(status);
}

bool ATTDialog::TrackingPermissionDialog_on() const {
  auto* config = FirebaseRemoteConfigVariables::Instance();
  // Before the config component exists, the compiled-in default answers instead.
  return config ? config->TrackingPermissionDialog_on() : FirebaseRemoteConfigVariables::DEFAULT_TrackingPermissionDialog_on;
}

std::int64_t ATTDialog::TrackingPermissionDialog_type() const {
  auto* config = FirebaseRemoteConfigVariables::Instance();
  return config ? config->TrackingPermissionDialog_type() : FirebaseRemoteConfigVariables::DEFAULT_TrackingPermissionDialog_type;
}

std::int64_t ATTDialog::TrackingPermissionDialog_startCount() const {
  auto* config = FirebaseRemoteConfigVariables::Instance();
  return config ? config->TrackingPermissionDialog_startCount()
                : FirebaseRemoteConfigVariables::DEFAULT_TrackingPermissionDialog_startCount;
}

}  // namespace Kavuri::Helper::ATTDialog
