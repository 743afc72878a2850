// AccessLoggerPlatformUtility: the Java calls of the running World's bridge.
#include "game/services/AccessLoggerPlatformUtility.h"

#include "engine/core/World.h"
#include "engine/sdk/JavaBridge.h"

namespace Kavuri::Helper::KavuriAccessLogger {
namespace {

// Looks the World up on every call instead of caching it, and with none running throws the same
// exception type that callers already handle for a missing Java side.
engine::JavaBridge& Bridge() {
  engine::World* world = engine::World::Current();
  if (!world) throw engine::JavaException("java.lang.IllegalStateException: no Java runtime");
  return engine::JavaBridge::Of(*world);
}

constexpr const char* kHelperClass = "com.kavuri.util.KavuriAccessLogUtility";

}  // namespace

std::string AccessLoggerPlatformUtility::AccesslogIdv2() {
  return Bridge().FindClass(kHelperClass).CallStatic<std::string>("getUserId");
}

std::string AccessLoggerPlatformUtility::AccesslogCtry() {
  return Bridge().FindClass(kHelperClass).CallStatic<std::string>("getCountry");
}

// Walks from the player's current activity to the application context, then asks the package
// manager about the app's own package name, so no package name is written here.
std::string AccessLoggerPlatformUtility::AccesslogApp() {
  using engine::JavaObjectPtr;
  auto player = Bridge().FindClass(engine::JavaBridge::kPlayerClass);
  auto activity = player.GetStatic<JavaObjectPtr>("currentActivity");
  auto context = activity->Call<JavaObjectPtr>("getApplicationContext");
  auto packageManager = context->Call<JavaObjectPtr>("getPackageManager");
  auto packageName = context->Call<std::string>("getPackageName");
  // The flags value 0 asks for no optional sections; versionCode is filled in regardless.
  auto packageInfo = packageManager->Call<JavaObjectPtr>("getPackageInfo", packageName, 0);
  return std::to_string(packageInfo->Get<int>("versionCode"));
}

}  // namespace Kavuri::Helper::KavuriAccessLogger
