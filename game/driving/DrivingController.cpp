/*
 * Runs the driving scene from its set-up to the way back to the title. Awake hooks up the confirm
 * dialog, indexes the car templates and prepares the cameras; DrivingStart relies on that when it
 * starts the music, creates the cars and sets the marker timer going. SetCars fills vcamTargets,
 * and cameraIndex_ then selects from it the car that the chase camera follows and the horn button
 * sounds. The markers run until their time is up or the player first switches to a car.
 */
#include "game/driving/DrivingController.h"

#include "engine/base/Log.h"
#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/CameraShakeEmitter.h"
#include "engine/world3d/Spline.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/VirtualCamera.h"
#include "game/core/GameManager.h"
#include "game/driving/Car.h"
#include "game/driving/CircleAnime.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasConfirm.h"

#include <algorithm>

namespace Kavuri::Pondra {

// One row per car slot: SetCars pairs row i with the i-th id in the GameManager's carIds.
const DrivingController::Placement DrivingController::kPlacements[3] = {
    {{0, 15, 4.936504f}, {0, -180, 0.039f}, 0, 0.2f, 0, 0, 45.5f},
    {{0.0207688f, 16.333f, 0}, {0, -90, -1.094f}, 1, 0.3f, 1.333f, 0, 27.2f},
    {{-1.763566f, 15, -3.650434f}, {0, 127.609f, 0}, 2, 0.4f, 0, 1, 9.1f},
};

void DrivingController::Awake() {
  if (auto* confirm = dynamic_cast<UguiCanvasConfirm*>(canvasConfirm.get())) {
    // A list is created only when the dialog has none, so handlers already registered there are
    // kept.
    if (!confirm->OnYes) confirm->OnYes = std::make_shared<engine::CallbackList<>>();
    if (!confirm->OnNo) confirm->OnNo = std::make_shared<engine::CallbackList<>>();
    confirm->OnYes->Add(this, [this] { ActionConfirmYes(); });
    confirm->OnNo->Add(this, [this] { ActionConfirmNo(); });
  }
  for (const CarTemplate& entry : carTemplates) {
    // The first entry of an id wins; a repeated id is a scene mistake, not a crash.
    if (!carTemplateDic.emplace(entry.id, entry.templateName).second)
      engine::Log::Warning("DrivingController: car id listed twice: " + entry.id);
  }
  // Car::Update moves by speed / 60 each frame whatever the frame time, so another frame rate
  // would change how fast the cars travel.
  world().time().targetFrameRate = 60;
  auto* gm = GameManager::Instance();
  // Has to be set before SetCars, which hands this canvas's camera on to the markers.
  if (engine::Canvas* c = canvas.get(); c && gm && gm->uiCamera) c->worldCamera = gm->uiCamera.get();
  if (engine::GameObject* ortho = orthoCameraGO.get())
    if (auto* cam = ortho->GetComponent<engine::Camera>()) {
      const auto& d = world().device();
      const float w = float(d.width), h = float(d.height);
      // Widens the overview on screens narrower than the base shape, so the same width stays in
      // view. For a base of 1600 by 900, a 1200 by 900 screen gives a factor of 1.33; a wider
      // screen gives less than 1, and max leaves the size alone. The size is multiplied in place,
      // so a second run would scale it again.
      cam->orthographicSize *= std::max(1.0f, (h / baseHeight) * (baseWidth / w));
    }
  if (engine::GameObject* horn = hornBottonGO.get()) horn->SetActive(false);
}

// An empty string means that the id is unknown; SetCars tests for it to choose its fallback.
std::string DrivingController::GetCarTemplate(const std::string& id) const {
  auto it = carTemplateDic.find(id);
  return it == carTemplateDic.end() ? std::string() : it->second;
}

void DrivingController::playMusic() {
  if (auto* gm = GameManager::Instance()) gm->playBGM("driving", 0.5f);
}

void DrivingController::DrivingStart() {
  playMusic();
  SetCars();
  StartTask(StarCircleAnime());
}

void DrivingController::SetCars() {
  // Three slots, filled by placement index. A car that cannot be created leaves its slot null, so
  // the others keep their numbers.
  vcamTargets.assign(3, {});
  auto* gm = GameManager::Instance();
  for (int i = 0; i < 3; ++i) {
    const Placement& place = kPlacements[i];
    // Without a GameManager, or with fewer than three chosen ids, the id is empty and the fallback
    // below takes over.
    const std::string id = gm && size_t(i) < gm->carIds.size() ? gm->carIds[size_t(i)] : std::string();
    std::string name = GetCarTemplate(id);
    if (name.empty() && !carTemplates.empty()) {
      // An id without a vehicle still gets a car, so the scene plays on.
      engine::Log::Warning("DrivingController: no car template for id \"" + id + "\"");
      name = carTemplates.front().templateName;
    }
    engine::GameObject* car = name.empty() ? nullptr : world().Instantiate(name);
    if (!car) continue;
    carsGO.emplace_back(car);
    if (size_t(i) < circleAnimes.size())
      if (CircleAnime* marker = circleAnimes[size_t(i)].get()) marker->targetCarT = car;
    if (engine::GameObject* parent = carsT.get()) car->transform().SetParent(&parent->transform(), true);
    vcamTargets[size_t(i)] = car;
    if (auto* shake = car->GetComponent<engine::CameraShakeEmitter>()) shake->SetEnabled(false);
    car->transform().SetPosition(place.position);
    car->transform().SetEulerAngles(place.rotation);
    if (auto* c = car->GetComponent<Car>()) c->hornType = place.hornType;

    // The callback runs after the drop, when the car or the track may be gone, so it holds Refs
    // and asks them again.
    engine::Ref<engine::GameObject> carRef(car);
    engine::Spline* track = size_t(place.track) < splines.size() ? splines[size_t(place.track)].get() : nullptr;
    engine::Ref<engine::Spline> trackRef(track);
    const float distance = place.distance;
    engine::TweenManager& tweens = world().tweens();
    engine::Sequence seq = tweens.Sequence();
    // In order: the row's delay, the drop, a short pause, then joining the track. The spline is
    // handed over only at the end, so that the follower does not work against the drop.
    seq.AppendInterval(place.delay)
        .Append(engine::TweenMoveY(tweens, car->transform(), place.dropToY, kDropSeconds).SetEase(engine::Ease::OutQuad))
        .AppendInterval(kJoinAfterDropSeconds)
        .AppendCallback([carRef, trackRef, distance] {
          engine::GameObject* c = carRef.get();
          if (!c) return;
          if (auto* follower = c->GetComponent<engine::SplineFollower>()) {
            // The spline goes first, because the distance is a position along it.
            follower->SetSpline(trackRef.get());
            follower->SetAbsolutePosition(distance);
          }
        })
        .SetAutoKill(true)
        .SetLink(car->lifeToken())
        .Play();
  }
  engine::Camera* ortho = orthoCameraGO ? orthoCameraGO->GetComponent<engine::Camera>() : nullptr;
  SetCircleAnimesCamera(ortho);
}

// The flag tells CircleAnime whether to lift its aiming point, which it does for cameras other
// than the overview. The null test keeps a missing camera from matching a missing overview.
void DrivingController::SetCircleAnimesCamera(engine::Camera* worldCamera) {
  engine::Camera* ui = canvas ? canvas->worldCamera.get() : nullptr;
  engine::Camera* ortho = orthoCameraGO ? orthoCameraGO->GetComponent<engine::Camera>() : nullptr;
  for (auto& ref : circleAnimes) {
    CircleAnime* marker = ref.get();
    if (!marker) continue;
    marker->uiCamera = ui;
    marker->worldCamera = worldCamera;
    marker->isOrthCamera = worldCamera && worldCamera == ortho;
  }
}

engine::Task DrivingController::StarCircleAnime() {
  co_await engine::WaitSeconds{kMarkersAfterSeconds};
  // Tested after the wait, so a switch to a car during it keeps the markers from appearing at all.
  if (!isShowOrthViewCircleAnime)
    for (auto& ref : circleAnimes)
      if (CircleAnime* marker = ref.get()) marker->StartAnime();
}

// Steps from the overview through cars 0, 1 and 2 and back. On the press after car 2 the index
// becomes 3, the size of vcamTargets, which brings the overview back; the next press finds the
// overview active and restarts at 0.
void DrivingController::ActionChangeCamera() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  engine::GameObject* ortho = orthoCameraGO.get();
  engine::GameObject* chase = carCameraGO.get();
  engine::GameObject* horn = hornBottonGO.get();
  if (ortho && ortho->activeSelf()) {
    ortho->SetActive(false);
    if (chase) chase->SetActive(true);
    if (horn) horn->SetActive(true);
    cameraIndex_ = 0;
  } else {
    ++cameraIndex_;
    if (cameraIndex_ >= int(vcamTargets.size())) {
      if (ortho) ortho->SetActive(true);
      if (chase) chase->SetActive(false);
      if (horn) horn->SetActive(false);
      return;
    }
  }
  // The size check covers a press before SetCars has filled the list, when even index 0 is out of
  // range.
  if (engine::VirtualCamera* v = vCamera.get(); v && size_t(cameraIndex_) < vcamTargets.size()) {
    v->Follow(vcamTargets[size_t(cameraIndex_)].get());
    v->LookAt(vcamTargets[size_t(cameraIndex_)].get());
  }
  for (size_t i = 0; i < carsGO.size(); ++i)
    if (engine::GameObject* car = carsGO[i].get())
      if (auto* shake = car->GetComponent<engine::CameraShakeEmitter>()) shake->SetEnabled(int(i) == cameraIndex_);
  // Happens once: the flag stays true from the first switch to a car, which also stops a pending
  // StarCircleAnime from showing the markers.
  if (!isShowOrthViewCircleAnime) {
    for (auto& ref : circleAnimes)
      if (CircleAnime* marker = ref.get()) marker->StopAnime();
    isShowOrthViewCircleAnime = true;
  }
}

void DrivingController::ActionHorn() {
  // Index 3 means the overview is back, so no car is selected to sound its horn.
  if (cameraIndex_ < 0 || cameraIndex_ >= int(vcamTargets.size())) return;
  if (engine::GameObject* car = vcamTargets[size_t(cameraIndex_)].get())
    if (auto* c = car->GetComponent<Car>()) c->Horn();
}

void DrivingController::ActionBack() {
  if (auto* gm = GameManager::Instance()) gm->playSE("button_main", 1);
  // Only asks; leaving the scene is up to ActionConfirmYes.
  if (UguiCanvas* confirm = canvasConfirm.get()) confirm->ShowWithAnimation(0);
}

void DrivingController::ActionConfirmYes() {
  if (auto* gm = GameManager::Instance()) {
    gm->playSE("button_main", 1);
    gm->BackToTitle();
  }
}

void DrivingController::ActionConfirmNo() {
  if (UguiCanvas* confirm = canvasConfirm.get()) confirm->HideWithAnimation(0);
}

}  // namespace Kavuri::Pondra
