// The game's entry points: registers every object template and scene with a
// world, then launches it the way the phone would: start-up hooks, the boot
// scene, optionally a play scene already loaded beside it, the after-scene
// hooks.
#pragma once
#include "engine/core/World.h"

#include <string>

namespace Kavuri::Pondra {

struct LaunchOptions {
  // "Title", "Matching" or "Driving": that scene is loaded with the boot
  // scene, as when the maker's developers start from it. Empty: a normal launch.
  std::string preloadedScene;
};

void RegisterGame(engine::World& world);
void LaunchGame(engine::World& world, const LaunchOptions& options = {});
// Asks for the slowest pictures of the launch's first scene (LaunchGame does
// too); a window can ask for them before it opens, to have them rasterised
// meanwhile.
void AskForFirstPictures(engine::World& world, const LaunchOptions& options = {});

// Scene builders (one file each).
void BuildBootScene(engine::World& world, engine::Scene& scene);
void BuildTitleScene(engine::World& world, engine::Scene& scene);
// Asks for the title's slowest picture at once, so that a window, which
// rasterises pictures on threads of their own from the moment they are asked
// for, has it ready by the title's first frame (headless it is only named:
// its pixels wait until drawn, and the title takes the same picture).
void AskForTitlePictures(engine::World& world);
void BuildMatchingScene(engine::World& world, engine::Scene& scene);
void BuildDrivingScene(engine::World& world, engine::Scene& scene);
// The vehicle templates "Car1" to "Car22" of the driving scene.
void RegisterCarTemplates(engine::World& world);

}  // namespace Kavuri::Pondra
