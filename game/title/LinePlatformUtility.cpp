/*
 * Reaches the Java share helper on behalf of the title's share panel. The kicks differ only in the
 * method name they give to Kick, which makes the helper, fetches the activity and makes the call.
 * isLineReady takes the same path by itself, because it needs an answer back. No Java object is
 * kept between calls.
 */
#include "game/title/LinePlatformUtility.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/sdk/JavaBridge.h"
#include "engine/sdk/LineHelperClass.h"

namespace Kavuri::Helper::Line {

namespace {
// A World must be current here. isLineReady gets this far only after isJP has found one.
engine::JavaBridge& Bridge() { return engine::JavaBridge::Of(*engine::World::Current()); }
}  // namespace

engine::JavaObjectPtr LinePlatformUtility::getCurrentActivity() {
  return Bridge().FindClass(engine::JavaBridge::kPlayerClass).GetStatic<engine::JavaObjectPtr>("currentActivity");
}

engine::JavaObjectPtr LinePlatformUtility::getAndroidUtility() {
  return Bridge().FindClass(engine::kLineHelperClass).New();
}

bool LinePlatformUtility::isJP() {
  auto* world = engine::World::Current();
  return world && world->device().language == "Japanese";
}

bool LinePlatformUtility::isLineReady() {
  if (!isJP()) return false;
  try {
    auto helper = getAndroidUtility();
    auto activity = getCurrentActivity();
    return helper->Call<int>("isLineReady", activity) == 1;
  } catch (const engine::JavaException& e) {
    engine::Log::Info(std::string("LinePlatformUtility.isLineReady: ") + e.what());
    return true;
  }
}

void LinePlatformUtility::Kick(const char* method) {
  try {
    auto helper = getAndroidUtility();
    auto activity = getCurrentActivity();
    // The method is looked up by name at run time, so the strings below must match the Java names
    // exactly; the compiler cannot catch a misspelt one.
    helper->Call<void>(method, activity);
  } catch (const engine::JavaException& e) {
    engine::Log::Info(std::string("LinePlatformUtility.") + method + ": " + e.what());
  }
}

void LinePlatformUtility::KickLineSend() { Kick("kickLineSend"); }
void LinePlatformUtility::KickCopySentence() { Kick("kickCopySentence"); }
void LinePlatformUtility::KickLineAddFriend() { Kick("kickLineAddFriend"); }
void LinePlatformUtility::KickTwitterFollow() { Kick("kickTwitterFollow"); }
void LinePlatformUtility::KickFaceBookFollow() { Kick("kickFaceBookFollow"); }
void LinePlatformUtility::KickInstagramFollow() { Kick("kickInstagramFollow"); }

}  // namespace Kavuri::Helper::Line
