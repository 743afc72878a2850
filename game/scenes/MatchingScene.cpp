// The "Matching" scene: the board with its background, the puzzle sets of
// silhouettes (one is used per round), the start-point layouts, the parent
// of the round's figures, the completion burst, the game canvas with the
// back button and the touch blocker, the guide canvas with its speech
// balloon, the completion canvas with its ribbon and star, and the
// MatchingController that runs the round.
#include "engine/render/Font.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/world2d/ParticleBurst.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/matching/MatchingController.h"
#include "game/scenes/Game.h"
#include "game/scenes/MatchingSets.h"
#include "game/scenes/PuzzleSetArt.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasComplete.h"
#include "game/ui/UguiCanvasGuide.h"
#include "game/ui/UguiFitRectTransform.h"
#include "game/ui/UguiFitWorldCamera.h"
#include "game/ui/UguiTextAdjuster.h"
#include "game/ui/UguiTouchDetector.h"

#include <cmath>
#include <filesystem>

namespace Kavuri::Pondra {

using engine::Color;
using engine::Vec2;

namespace {

const Color kInk{0.23f, 0.18f, 0.16f};
const Color kBoardColor{0.93f, 0.96f, 0.86f};
// The guide lies under the game canvas, so that the back button stays in
// reach while the guide's tap area covers the rest of the screen.
constexpr int kGameOrder = 5;
constexpr int kGuideOrder = 0;
constexpr int kCompleteOrder = 20;
constexpr int kBurstSortingOrder = 10;  // above every piece
// Canvas units kept free at the top of the fit area for the back button
// (150 tall, 35 from the edge) and a little air below it.
constexpr float kBackButtonBand = 200;
// The balloon's centre above the fit area's bottom: the balloon is 471
// tall and its star reaches 125 below it, keeping 25 clear of the edge.
constexpr float kBalloonCentreAboveFitBottom = 386;

// Raises its list when its object becomes active: the scene's binding of the
// completion burst to the touch blocker, which the round switches on when the
// puzzle is solved.
class ActivationEvent : public engine::Component {
public:
  engine::CallbackList<> onActivated;
  void OnEnable() override { onActivated.Invoke(); }
};

// A screen wider than the canvas's 750 x 1334 (a tablet) scales the UI by
// its height, so the balloon and the completion figure keep their phone
// proportions instead of covering the board.
void ScaleForScreen(engine::World& world, engine::GameObject* canvasObject) {
  const auto& d = world.device();
  auto* canvas = canvasObject->GetComponent<engine::Canvas>();
  if (canvas && float(d.width) / float(d.height) > canvas->referenceResolution.x / canvas->referenceResolution.y)
    canvas->matchWidthOrHeight = 1;
}

engine::Camera* UiCamera() {
  auto* gm = GameManager::Instance();
  return gm ? gm->uiCamera.get() : nullptr;
}

engine::Text* AdjustedLabel(engine::GameObject* parent, const std::string& name, const std::string& japanese,
                            const std::string& english, int fontSize, Color color, Vec2 position, Vec2 size) {
  engine::Text* label = kit::Label(parent, name, japanese, fontSize, color, position, size);
  auto* adjuster = label->gameObject()->AddComponent<UguiTextAdjuster>();
  adjuster->englishText = english;
  adjuster->englishFont = kit::EnglishFont();
  return label;
}

// The board: a world sprite behind the pieces, stretched by the camera's fit
// over the fit area; `spriteSize` is its picture's size in world units.
engine::GameObject* BuildBackground(engine::World& world, Vec2& spriteSize) {
  engine::GameObject* bg = world.CreateObject("Background");
  bg->transform().localPosition = {0, 0, 1};
  auto* renderer = bg->AddComponent<engine::SpriteRenderer>();
  renderer->sprite = LoadPicture(world, "bg/matching_bg.svg", kit::kCanvasWidth);
  renderer->sortingOrder = -100;
  spriteSize = {1, 1};
  if (renderer->sprite) spriteSize = renderer->sprite->worldSize();
  else renderer->color = kBoardColor;
  return bg;
}

engine::ParticleBurst* BuildBurst(engine::World& world) {
  engine::GameObject* object = world.CreateObject("CompleteEffect");
  object->transform().localPosition = {0, 1.9f, -0.5f};
  auto* burst = object->AddComponent<engine::ParticleBurst>();
  burst->sprite = LoadPicture(world, "ui/sparkle.svg", 90);
  burst->count = 48;
  burst->lifetime = 1.8f;
  burst->lifetimeJitter = 0.35f;
  burst->speedMin = 2.5f;
  burst->speedMax = 6.5f;
  burst->gravity = {0, -4.5f};
  burst->startSize = 0.55f;
  burst->endSize = 0.25f;
  burst->startColor = Color(1, 1, 1, 1);
  burst->endColor = Color(1, 0.95f, 0.6f, 0);
  burst->sortingOrder = kBurstSortingOrder;
  return burst;
}

}  // namespace

void BuildMatchingScene(engine::World& world, engine::Scene&) {
  engine::Camera* camera =
      kit::WorldCamera(world, "Main Camera", matching_scene::kBaseOrthographicSize, kBoardColor, true);
  // The camera keeps the board inside the safe area, clear of the banner
  // and of the back button.
  auto* boardFit = camera->gameObject()->AddComponent<UguiFitWorldCamera>();
  boardFit->designCenter = matching_scene::kBoardDesignCenter;
  boardFit->designSize = matching_scene::kBoardDesignSize;
  boardFit->topReserveCanvasUnits = kBackButtonBand;
  boardFit->frame = BuildBackground(world, boardFit->frameSpriteSize);

  // The puzzle sets, inactive until the round chooses one; each vehicle's
  // pictures are made when its set is first shown, at its size on this screen.
  const float pixelsPerUnit = matching_scene::PixelsPerUnit(world.device());
  engine::GameObject* setsRoot = world.CreateObject("Sets");
  std::vector<engine::Ref<engine::GameObject>> sets;
  int setNumber = 0;
  for (const auto& puzzle : matching_scene::PuzzleSets()) {
    engine::GameObject* set = setsRoot->CreateChild("Set" + std::to_string(++setNumber));
    auto* art = set->AddComponent<matching_scene::PuzzleSetArt>();
    art->pieceUnits = puzzle.pieceUnits;
    art->pixels = int(std::ceil(puzzle.pieceUnits * pixelsPerUnit));
    for (const auto& piece : puzzle.pieces)
      matching_scene::BuildPiece(world, &set->transform(), piece.carId, piece.position);
    set->SetActive(false);
    sets.emplace_back(set);
  }

  engine::GameObject* pointsRoot = world.CreateObject("SpringPoints");
  std::vector<engine::Ref<engine::GameObject>> layouts;
  int layoutNumber = 0;
  for (const auto& layout : matching_scene::StartLayouts()) {
    engine::GameObject* points = pointsRoot->CreateChild("Points" + std::to_string(++layoutNumber));
    int i = 0;
    for (Vec2 p : layout) points->CreateChild("Point" + std::to_string(++i))->transform().localPosition = {p.x, p.y, 0};
    layouts.emplace_back(points);
  }

  engine::GameObject* items = world.CreateObject("Items");
  engine::ParticleBurst* burst = BuildBurst(world);

  // The game canvas: back button, and the touch blocker over everything.
  engine::Camera* uiCamera = UiCamera();
  engine::GameObject* gameCanvas = kit::Canvas(world, "CanvasGame", kGameOrder, uiCamera);
  ScaleForScreen(world, gameCanvas);
  boardFit->reserveCanvas = gameCanvas->GetComponent<engine::Canvas>();
  engine::GameObject* gameFit = kit::Stretched(gameCanvas, "FitArea");
  gameFit->AddComponent<UguiFitRectTransform>();
  engine::Button* back = kit::Button(gameFit, "BackButton", LoadPicture(world, "ui/button_back.svg", 150),
                                     {110, -110}, {150, 150}, {0, 1});
  engine::GameObject* blocker = kit::Stretched(gameCanvas, "TouchBlock");
  blocker->AddComponent<UguiTouchDetector>();
  auto* activation = blocker->AddComponent<ActivationEvent>();
  blocker->SetActive(false);
  gameCanvas->AddComponent<UguiCanvasGame>();

  // The guide: a tap anywhere closes it; the smiling star speaks the balloon.
  engine::GameObject* guideObject = kit::Canvas(world, "CanvasGuide", kGuideOrder, uiCamera);
  ScaleForScreen(world, guideObject);
  engine::GameObject* tapArea = kit::Stretched(guideObject, "GuideTapArea");
  tapArea->AddComponent<UguiTouchDetector>();
  auto* tapButton = tapArea->AddComponent<engine::Button>();
  // The balloon and its star stand on the bottom of the fit area.
  engine::GameObject* guideFit = kit::Stretched(guideObject, "FitArea");
  guideFit->AddComponent<UguiFitRectTransform>();
  engine::Image* balloon = kit::Image(guideFit, "Balloon", LoadPicture(world, "ui/balloon.svg", 660),
                                      {30, kBalloonCentreAboveFitBottom}, {660, 471}, {0.5f, 0});
  balloon->raycastTarget = false;
  AdjustedLabel(balloon->gameObject(), "Text", "おなじ かたちに\nのりものを はめてね！",
                "Drag each vehicle\nonto its shape!", 48, kInk, {0, 44}, {580, 250});
  kit::Image(balloon->gameObject(), "Speaker", LoadPicture(world, "ui/star.svg", 180), {-270, -270}, {180, 180})
      ->raycastTarget = false;
  auto* guide = guideObject->AddComponent<UguiCanvasGuide>();
  guide->hideOnAwake = true;
  guide->balloonRT = engine::RectTransform::Of(*balloon->gameObject());

  // The completion layer: the star above a ribbon with its caption.
  engine::GameObject* completeObject = kit::Canvas(world, "CanvasComplete", kCompleteOrder, uiCamera);
  ScaleForScreen(world, completeObject);
  engine::GameObject* completeFit = kit::Stretched(completeObject, "FitArea");
  completeFit->AddComponent<UguiFitRectTransform>();
  engine::Image* star =
      kit::Image(completeFit, "Star", LoadPicture(world, "ui/star.svg", 520), {0, 150}, {520, 520});
  engine::Image* ribbon =
      kit::Image(completeFit, "Fig", LoadPicture(world, "ui/ribbon.svg", 680), {0, -170}, {680, 234});
  star->raycastTarget = ribbon->raycastTarget = false;
  AdjustedLabel(ribbon->gameObject(), "Caption", "できたね！", "You did it!", 72, Color::White(), {0, 12},
                {460, 110});
  auto* complete = completeObject->AddComponent<UguiCanvasComplete>();
  complete->hideOnAwake = true;
  complete->fig = engine::RectTransform::Of(*ribbon->gameObject());
  complete->figStar = engine::RectTransform::Of(*star->gameObject());

  engine::GameObject* controllerObject = world.CreateObject("MatchingController");
  auto* controller = controllerObject->AddComponent<MatchingController>();
  controller->canvas = gameCanvas->GetComponent<engine::Canvas>();
  controller->completeEffectPS = burst;
  controller->setsT = sets;
  controller->itemsT = items;
  controller->springPointsArray = layouts;
  controller->mainCamera = camera;
  controller->canvasGuide = guide;
  controller->canvasComplete = complete;
  controller->touchBlockGO = blocker;

  back->onClick.Add(controller, [controller] { controller->ActionBackButton(); });
  tapButton->onClick.Add(controller, [controller] { controller->ActionHideGuide(); });
  back->gameObject()->AddComponent<engine::BackControl>();
  activation->onActivated.Add(controller, [controller] { controller->PlayCompleteEffect(); });
}

}  // namespace Kavuri::Pondra
