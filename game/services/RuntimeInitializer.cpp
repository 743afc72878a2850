/*
 * Creates the analytics, remote configuration and access log objects from templates looked up by
 * name, so RegisterServiceTemplates has to have run for the current world. The analytics hook then
 * sends the properties that describe the installation. Two classes of the same name, one in each
 * namespace, keep the hooks of the services apart.
 */
#include "game/services/RuntimeInitializer.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "game/services/FirebaseAnalyticsUtility.h"

namespace Kavuri::Helper::Firebase {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
  engine::Log::Info("Firebase RuntimeInitializer::InitializeBeforeSceneLoad() called.");
  auto* world = engine::World::Current();
  if (auto* obj = world->Instantiate("FirebaseAnalyticsUtility")) obj->SetName("FirebaseAnalyticsUtility");
  if (auto* obj = world->Instantiate("FirebaseRemoteConfigVariables")) obj->SetName("FirebaseRemoteConfigVariables");
  // Looked up only after the object was made, since there is no instance before that. If there is
  // still none, the placeholder line is logged and the properties are skipped.
  FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance();
  // The engine's text form of a component: "<object name> (<full type name>)".
  engine::Log::Info(analytics ? "hoge" + analytics->gameObject()->name() + " (" + analytics->TypeName() + ")"
                              : std::string("hoge"));
  if (!analytics) return;
  analytics->SetUserPropertyAppVersion();
  analytics->SetUserPropertyAspectRatio();
  analytics->SetUserPropertySinceFirstBoot();
  analytics->SetUserPropertyPlayTime();
}

void RuntimeInitializer::InitializeAfterSceneLoad() {
  engine::Log::Info("Firebase RuntimeInitializer::InitializeAfterSceneLoad() called.");
}

}  // namespace Kavuri::Helper::Firebase

namespace Kavuri::Helper::KavuriAccessLogger {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
  engine::Log::Info("KavuriAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad() called.");
  auto* world = engine::World::Current();
  if (auto* obj = world->Instantiate("KavuriAccessLogger")) obj->SetName("KavuriAccessLogger");
}

}  // namespace Kavuri::Helper::KavuriAccessLogger
