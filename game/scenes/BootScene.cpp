// The boot scene: GameManager, the first and UI cameras, the transition
// canvas with the loading layer, and the sound manager. Never unloaded.
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/SoundManagerBuilder.h"
#include "game/scenes/Game.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiCanvasLoading.h"
#include "game/ui/UguiFitRectTransform.h"
#include "game/ui/UguiTextAdjuster.h"

namespace Kavuri::Pondra {

using engine::Color;

void BuildBootScene(engine::World& world, engine::Scene&) {
  // First, so that it is awake before the layers that fit themselves to it.
  engine::GameObject* gmObject = world.CreateObject("GameManager");
  auto* gm = gmObject->AddComponent<GameManager>();

  // Shows the screen's colour until the first play scene starts.
  engine::Camera* firstCamera = kit::WorldCamera(world, "FirstCamera", 5, Color(0.99f, 0.93f, 0.78f), false);

  engine::GameObject* uiCameraObject = world.CreateObject("UICamera");
  uiCameraObject->transform().localPosition = {0, 0, -100};
  auto* uiCamera = uiCameraObject->AddComponent<engine::Camera>();
  uiCamera->clearFlags = engine::CameraClearFlags::Depth;
  uiCamera->depth = 10;
  uiCamera->cullingMask = 0;  // draws the canvases given to it, no sprites

  engine::GameObject* soundObject = world.CreateObject("SoundManager");
  BuildSoundManager(world, *soundObject);

  engine::GameObject* transition = kit::Canvas(world, "TransitionCanvas", 100, uiCamera);
  engine::GameObject* loadingObject = kit::Stretched(transition, "Loading");
  loadingObject->AddComponent<engine::Canvas>()->sortingOrder = 100;
  loadingObject->AddComponent<engine::CanvasGroup>();
  loadingObject->AddComponent<engine::GraphicRaycaster>();
  kit::FullScreenImage(loadingObject, "Background", LoadPicture(world, "bg/loading_bg.svg", 750));
  // The caption and the car sit in the middle of what the banner leaves free.
  engine::GameObject* fitArea = kit::Stretched(loadingObject, "FitArea");
  fitArea->AddComponent<UguiFitRectTransform>();
  engine::Text* caption =
      kit::Label(fitArea, "Caption", "よみこみちゅう…", 44, Color(0.36f, 0.25f, 0.2f), {0, 40}, {600, 80});
  auto* english = caption->gameObject()->AddComponent<UguiTextAdjuster>();
  english->englishText = "Loading…";
  english->englishFont = kit::EnglishFont();
  // The car hops from x = 0 to 360 inside a track centred on the fit area.
  engine::GameObject* track = fitArea->CreateChild("CarTrack");
  kit::Rect(track, {0.5f, 0.5f}, {0.5f, 0.5f}, {-180, -90}, {0, 0});
  engine::Image* car = kit::Image(track, "Car", LoadPicture(world, "ui/loading_car.svg", 140), {0, 0}, {140, 100});
  auto* loading = loadingObject->AddComponent<UguiCanvasLoading>();
  loading->hideOnAwake = true;
  loading->car = engine::RectTransform::Of(*car->gameObject());

  gm->firstCamera = firstCamera;
  gm->uiCamera = uiCamera;
  gm->soundManager = soundObject->GetComponent<SoundManager>();
  gm->canvasTransition = transition->GetComponent<engine::Canvas>();
  gm->canvasLoading = loading;
}

}  // namespace Kavuri::Pondra
