// The pre-dialog that explains why the game would like to track, before the
// system asks, in three designs, and reports the answer to analytics. On
// Android it is inert: it hides itself on creation and its hook and button
// do nothing; ShowDialog, HideDialog, DispATT and ATTCallBack work when
// called.
#pragma once
#include "engine/core/Object.h"

#include <cstdint>

namespace Kavuri::Helper::ATTDialog {

class ATTDialog : public engine::Component {
public:
  // Tracking-authorization statuses.
  static constexpr int kNotDetermined = 0;
  static constexpr int kRestricted = 1;
  static constexpr int kDenied = 2;
  static constexpr int kAuthorized = 3;
  static constexpr int kUndefined = -1;

  // The title screen's first-frame hook; nothing on this platform.
  void FirebaseRemoteConfigFetchEnd();
  // Shows the design that TrackingPermissionDialog_type names (1, 2 or 3).
  void DispATT();
  void ShowDialog(int type);
  void HideDialog();
  // The frames' button; nothing on this platform.
  void ActionButton();
  // The system's answer.
  void ATTCallBack(int status);
  void SetUserPropertyATTStatus(int status);
  void SetUserPropertyIOSVersion(float version);

  bool TrackingPermissionDialog_on() const;
  std::int64_t TrackingPermissionDialog_type() const;
  std::int64_t TrackingPermissionDialog_startCount() const;

  void Awake() override;

private:
  void LogEventATTDialogCallback(int status);
  bool isJA() const;
  void SetFrame(const char* path, bool visible);
};

}  // namespace Kavuri::Helper::ATTDialog
