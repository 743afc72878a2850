// The play scenes "Title", "Matching" and "Driving": each holds its
// controller on a root object of the controller's name.
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/driving/DrivingController.h"
#include "game/scenes/Game.h"
#include "game/scenes/SceneKit.h"
#include "game/title/TitleController.h"
#include "game/ui/UguiCanvas.h"

namespace Kavuri::Pondra {

using engine::Color;

namespace {
const Color kInk{0.23f, 0.18f, 0.16f};

// Null while no GameManager exists. kit::Canvas accepts that and makes the canvas an overlay
// instead of tying it to a camera.
engine::Camera* UiCamera() {
  auto* gm = GameManager::Instance();
  return gm ? gm->uiCamera.get() : nullptr;
}
}  // namespace

void BuildDrivingScene(engine::World& world, engine::Scene&) {
  kit::WorldCamera(world, "Main Camera", 5, Color(0.62f, 0.84f, 0.52f), true);
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasGame", 0, UiCamera());
  kit::FullScreenImage(canvasObject, "Ground", nullptr, Color(0.62f, 0.84f, 0.52f));
  kit::Label(canvasObject, "SceneName", "Driving", 64, kInk, {0, 420}, {600, 100});
  std::vector<engine::Ref<engine::Image>> cars;
  // Stacks the three pictures from top to bottom in steps of 200 units: i = 0 lies at y 200, i = 1
  // at 0 and i = 2 at -200.
  for (int i = 0; i < 3; ++i)
    cars.emplace_back(kit::Image(canvasObject, "Car" + std::to_string(i + 1), nullptr, {0, 200.0f - i * 200.0f},
                                 {220, 220}));
  // Anchored to the top left corner. The centre lies 110 units in from both edges, so a 150 unit
  // button leaves a margin of 35.
  engine::Button* back = kit::Button(canvasObject, "BackButton", LoadPicture(world, "ui/button_back.svg", 150),
                                     {110, -110}, {150, 150}, {0, 1});
  canvasObject->AddComponent<UguiCanvasGame>();

  // Made after the canvas, because it is handed the button and the cars in the order built above,
  // Car1 first.
  engine::GameObject* controllerObject = world.CreateObject("DrivingController");
  auto* controller = controllerObject->AddComponent<DrivingController>();
  controller->backButton = back;
  controller->carImages = cars;
}

}  // namespace Kavuri::Pondra
