// The ring that marks a car on the screen for a while after the cars have
// landed: a UI element that follows its car's projected position and
// switches itself off after TIME_LIMIT seconds.
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Camera;
}

namespace Kavuri::Pondra {

class CircleAnime : public engine::Component {
public:
  engine::Ref<engine::GameObject> targetCarT;  // the car to mark
  engine::Ref<engine::Camera> uiCamera;        // the camera of the marker's canvas
  engine::Ref<engine::Camera> worldCamera;     // the camera that shows the car
  bool isOrthCamera = false;                   // worldCamera is the overview camera

  void StartAnime();
  void StopAnime();
  void LateUpdate() override;

  float timer() const { return timer_; }
  float timeLimit() const { return TIME_LIMIT; }

private:
  float timer_ = 0;
  float TIME_LIMIT = 10.24998f;  // seconds
};

}  // namespace Kavuri::Pondra
