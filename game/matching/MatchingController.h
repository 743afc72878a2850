// The matching round: chooses a puzzle set, tints its silhouettes, shows the
// guide, lays the vehicle figures out at shuffled start points, judges every
// drop, detects the solved puzzle, plays the clearing show, hands three of
// the round's vehicles to the driving scene and answers the back button.
#pragma once
#include "engine/core/Object.h"
#include "game/core/PlaySceneController.h"
#include "engine/core/Task.h"
#include "engine/input/PointerEvents.h"

#include <vector>

namespace engine {
class Camera;
class Canvas;
class ParticleBurst;
}  // namespace engine

namespace Kavuri::Pondra {

class Draggable;
class MatchingItem;
class ShapeSnapTarget;
class UguiCanvas;

// Runs one round of the shape-matching puzzle in the matching scene.
class MatchingController : public engine::Component, public PlaySceneController {
public:
  // Clearing show, seconds of game time from the moment the last figure is placed.
  static constexpr double kClearFlashAtSeconds = 1.2;
  static constexpr double kClearShowCompleteAtSeconds = 1.8;
  static constexpr double kClearHideCompleteAtSeconds = 4.3;
  static constexpr double kClearFirstDriveAtSeconds = 4.6;
  static constexpr double kClearDriveIntervalSeconds = 0.3;
  static constexpr double kClearLeaveAtSeconds = 7.7;
  static constexpr float kFlashStaggerSeconds = 1.0f / 15;
  static constexpr double kBalloonDelaySeconds = 0.1;
  static constexpr double kBalloonCloseAfterSeconds = 3.5;
  static constexpr float kSnapSeconds = 0.1f;
  static constexpr int kCarsHandedOn = 3;

  // Scene-set.
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::ParticleBurst> completeEffectPS;
  std::vector<engine::Ref<engine::GameObject>> setsT;
  engine::Ref<engine::GameObject> itemsT;
  std::vector<engine::Ref<engine::GameObject>> springPointsArray;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<UguiCanvas> canvasGuide;
  engine::Ref<UguiCanvas> canvasComplete;
  int testIdx = 0;  // a scene setting nothing reads
  engine::Ref<engine::GameObject> touchBlockGO;

  void Awake() override;

  void MatchingStart();

  void StartPlayScene() override { MatchingStart(); }
  void ActionHideGuide();
  void DraggablePointerDownCallBack(Draggable* draggable, engine::PointerEventData* event);
  void DraggablePointerUpWithNoDragCallBack(Draggable* draggable, engine::PointerEventData* event);
  void DraggableEndDragCallBack(Draggable* draggable, engine::PointerEventData* event);
  // Starts the clearing show (once per round).
  void Clear();
  void playMusic();
  void PlayCompleteEffect();
  void StopCompleteEffect();
  void ActionBackButton();

  // The set chosen for this round, and the figures made so far.
  engine::GameObject* chosenSet() const { return setT.get(); }
  const std::vector<engine::Ref<MatchingItem>>& items() const { return matchingItems; }
  const std::vector<engine::Ref<ShapeSnapTarget>>& snapTargets() const { return shapeSnapTargets; }
  bool isClearing() const { return clearing_; }

protected:
  void Create();

private:
  void CreateItem(engine::GameObject& original, engine::Vec3 pos);
  engine::Task BalloonTask();
  engine::Task ClearTask();
  bool IsComplete() const;
  void HandOnCarIds();

  engine::Ref<engine::GameObject> setT;
  std::vector<engine::Ref<MatchingItem>> matchingItems;
  std::vector<engine::Ref<ShapeSnapTarget>> shapeSnapTargets;
  bool clearing_ = false;
};

}  // namespace Kavuri::Pondra
