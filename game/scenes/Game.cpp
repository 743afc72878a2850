#include "game/scenes/Game.h"

#include "engine/render/TextureCache.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/ads/RuntimeInitializer.h"
#include "game/scenes/MatchingSets.h"
#include "game/services/RuntimeInitializer.h"
#include "game/services/ServiceTemplates.h"

namespace Kavuri::Pondra {

void RegisterGame(engine::World& world) {
  world.RegisterTemplate("GoogleMobileAdsClient", [](engine::World&, engine::GameObject& root) {
    root.AddComponent<Kavuri::Helper::Ads::GoogleMobileAdsClient>();
  });
  world.RegisterTemplate("GoogleMobileAdsManager", [](engine::World&, engine::GameObject& root) {
    root.AddComponent<Kavuri::Helper::Ads::GoogleMobileAdsManager>();
  });
  RegisterServiceTemplates(world);
  RegisterCarTemplates(world);
  world.RegisterScene("Boot", BuildBootScene);
  world.RegisterScene("Title", BuildTitleScene);
  world.RegisterScene("Matching", BuildMatchingScene);
  world.RegisterScene("Driving", BuildDrivingScene);
  // A scene gone, the pictures' pixels go too: the renderer draws from its
  // own copies, and what the next scene reads is made again. Memory then
  // holds one scene's pictures at a time, not every picture ever shown
  // (the browser's heap never gives memory back).
  world.sceneEvents.Add([&world](engine::Scene*, bool loaded) {
    if (loaded) return;
    if (auto* pictures = world.Get<engine::TextureCache>()) pictures->PurgePixels();
    matching_scene::PurgeFigurePixels(world);
  });
}

void AskForFirstPictures(engine::World& world, const LaunchOptions& options) {
  if (options.preloadedScene.empty() || options.preloadedScene == "Title") AskForTitlePictures(world);
}

void LaunchGame(engine::World& world, const LaunchOptions& options) {
  world.MakeCurrent();
  Kavuri::Helper::Ads::RuntimeInitializer::InitializeBeforeSceneLoad();
  Kavuri::Helper::Firebase::RuntimeInitializer::InitializeBeforeSceneLoad();
  Kavuri::Helper::KavuriAccessLogger::RuntimeInitializer::InitializeBeforeSceneLoad();
  // The title comes next (or at once): its sky is made while the boot scene
  // and the title are built.
  AskForFirstPictures(world, options);
  world.LoadScene("Boot");
  if (!options.preloadedScene.empty()) world.LoadScene(options.preloadedScene);
  Kavuri::Helper::Ads::RuntimeInitializer::InitializeAfterSceneLoad();
  Kavuri::Helper::Firebase::RuntimeInitializer::InitializeAfterSceneLoad();
}

}  // namespace Kavuri::Pondra
