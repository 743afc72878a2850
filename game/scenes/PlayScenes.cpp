// The play scene "Title": it holds its
// controller on a root object of the controller's name.
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/scenes/Game.h"
#include "game/scenes/SceneKit.h"
#include "game/title/TitleController.h"
#include "game/ui/UguiCanvas.h"

namespace Kavuri::Pondra {

using engine::Color;

namespace {
const Color kInk{0.23f, 0.18f, 0.16f};

engine::Camera* UiCamera() {
  auto* gm = GameManager::Instance();
  return gm ? gm->uiCamera.get() : nullptr;
}
}  // namespace

void BuildTitleScene(engine::World& world, engine::Scene&) {
  kit::WorldCamera(world, "Main Camera", 5, Color(0.55f, 0.82f, 0.98f), true);
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasTitle", 0, UiCamera());
  kit::FullScreenImage(canvasObject, "Background", LoadPicture(world, "bg/title_bg.svg", 750));
  kit::Image(canvasObject, "LogoBack", LoadPicture(world, "ui/title_logo_bg.svg", 620), {0, 330}, {620, 300});
  kit::Label(canvasObject, "Logo", "ぽんどら", 110, kInk, {0, 350}, {620, 160});
  kit::Label(canvasObject, "Subtitle", "のりもの パズル", 48, kInk, {0, 250}, {620, 80});
  engine::Button* start =
      kit::Button(canvasObject, "StartButton", LoadPicture(world, "ui/button_start.svg", 300), {0, -180}, {300, 300});
  auto* canvas = canvasObject->AddComponent<UguiCanvasTitle>();

  engine::GameObject* controllerObject = world.CreateObject("TitleController");
  auto* controller = controllerObject->AddComponent<TitleController>();
  controller->startButton = start;
  controller->canvasTitle = canvas;
}

}  // namespace Kavuri::Pondra
