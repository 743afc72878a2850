// Runs the driving scene: makes the three vehicles chosen in the matching
// round, drops them onto the tracks, marks them for a while, switches
// between the overview and a chase camera that follows one car at a time
// (with a horn button for the followed car), and leaves for the title after
// the confirm dialog's yes.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "game/core/PlaySceneController.h"
#include "game/driving/CarTemplate.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Canvas;
class Spline;
class VirtualCamera;
}  // namespace engine

namespace Kavuri::Pondra {

class CircleAnime;
class UguiCanvas;

class DrivingController : public engine::Component, public PlaySceneController {
public:
  float baseWidth = 9;
  float baseHeight = 16;
  // Each id once; every id that can reach GameManager.carIds.
  std::vector<CarTemplate> carTemplates;

  // Scene-set references.
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<UguiCanvas> canvasConfirm;
  engine::Ref<engine::GameObject> orthoCameraGO;
  engine::Ref<engine::GameObject> carCameraGO;
  engine::Ref<engine::VirtualCamera> vCamera;
  engine::Ref<engine::GameObject> hornBottonGO;
  std::vector<engine::Ref<engine::Spline>> splines;
  engine::Ref<engine::GameObject> carsT;
  std::vector<engine::Ref<CircleAnime>> circleAnimes;

  void Awake() override;
  void DrivingStart();
  void StartPlayScene() override { DrivingStart(); }
  // The template name for a car id; empty when the id has none.
  std::string GetCarTemplate(const std::string& id) const;

  void ActionChangeCamera();
  void ActionHorn();
  void ActionBack();
  void ActionConfirmYes();
  void ActionConfirmNo();
  void playMusic();

  int cameraIndex() const { return cameraIndex_; }
  const std::vector<engine::Ref<engine::GameObject>>& cars() const { return carsGO; }
  bool markersSwitchedOff() const { return isShowOrthViewCircleAnime; }

  struct Placement {
    engine::Vec3 position;
    engine::Vec3 rotation;  // Euler degrees
    int hornType;
    float delay;      // seconds before the drop
    float dropToY;
    int track;        // index into splines
    float distance;   // along the track, world units
  };
  static const Placement kPlacements[3];
  static constexpr float kDropSeconds = 0.5f;
  static constexpr float kJoinAfterDropSeconds = 0.2f;
  static constexpr float kMarkersAfterSeconds = 2;

private:
  void SetCars();
  void SetCircleAnimesCamera(engine::Camera* worldCamera);
  engine::Task StarCircleAnime();

  std::vector<engine::Ref<engine::GameObject>> vcamTargets;
  std::vector<engine::Ref<engine::GameObject>> carsGO;
  int cameraIndex_ = 0;
  std::map<std::string, std::string> carTemplateDic;
  bool isShowOrthViewCircleAnime = false;
};

}  // namespace Kavuri::Pondra
