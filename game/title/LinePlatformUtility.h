// The bridge to the maker's Java share helper
// (com.kavuri.helper.LinePlatformUtility): each call makes a new helper,
// reads the current activity and calls one method with it. Java's
// exceptions are caught here: the kicks ignore them and isLineReady takes
// them as ready.
#pragma once
#include "engine/sdk/JavaObject.h"

namespace Kavuri::Helper::Line {

class LinePlatformUtility {
public:
  // The engine's Java player class's current activity (raises without Java).
  static engine::JavaObjectPtr getCurrentActivity();
  // A new instance of the helper class (raises when the class is missing).
  static engine::JavaObjectPtr getAndroidUtility();
  // The system language is Japanese.
  static bool isJP();
  // Outside Japanese false without a Java call; otherwise the helper's
  // answer is 1, or the helper raised.
  static bool isLineReady();
  static void KickLineSend();
  static void KickCopySentence();
  static void KickLineAddFriend();
  static void KickTwitterFollow();
  static void KickFaceBookFollow();
  static void KickInstagramFollow();

private:
  static void Kick(const char* method);
};

}  // namespace Kavuri::Helper::Line
