/*
 * Creates the ad client's object in the earlier of two start-up hooks; the later one only logs.
 */
#include "game/ads/RuntimeInitializer.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"

namespace Kavuri::Helper::Ads {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
  engine::Log::Info("Ads RuntimeInitializer::InitializeBeforeSceneLoad() called.");
  auto* world = engine::World::Current();
  // GameManager::Start looks the object up by exactly this name.
  if (auto* obj = world->Instantiate("GoogleMobileAdsClient")) obj->SetName("GoogleMobileAdsClient");
}

void RuntimeInitializer::InitializeAfterSceneLoad() {
  engine::Log::Info("Ads RuntimeInitializer::InitializeAfterSceneLoad() called.");
}

}  // namespace Kavuri::Helper::Ads
