// One vehicle of the driving scene: it rides its track through the spline
// follower on its object, always drifting back to its cruising speed; a tap
// or a swipe gives it a burst, holding a finger on it stops it, bumping into
// something pushes it back or forward, and it sounds its horn on request.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"
#include "engine/world3d/Collider3D.h"

namespace engine {
class SplineFollower;
}

namespace Kavuri::Pondra {

class Car : public engine::Component,
            public engine::IPointerDownHandler,
            public engine::IDragHandler,
            public engine::IPointerUpHandler,
            public engine::ICollisionHandler3D {
public:
  enum class SIZE { S = 0, M = 1, L = 2 };

  // Template data.
  SIZE size = SIZE::M;
  float backAcceleration = 5;  // multiple of commonSpeed given on a collision
  bool isDrag = false;         // the current press has turned into a swipe
  int hornType = 0;            // 0 small, 1 medium, 2 large; set by the driving controller
  bool playSE = true;          // false: no horn and no collision sound

  // What a car template sets (speeds in follower units per 60 frames);
  // the rest keeps the defaults unless the template says otherwise.
  struct Template {
    int type = 0;
    float commonSpeed = 0;
    float speed = 0;
    SIZE size = SIZE::M;
    float tapThreshold = 0.25f;   // seconds: shorter presses are taps, longer holds stop the car
    float backAcceleration = 5;
    float hornInterval = 0.4f;    // seconds between two horns at least
    bool playSE = true;
  };
  void SetTemplate(const Template& values);
  float tapThreshold() const { return tapThreshold_; }
  float hornInterval() const { return HORN_INTERVAL; }
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  float commonSpeed() const { return commonSpeed_; }
  bool isPointerDown() const { return isPointerDown_; }
  engine::SplineFollower* splineController() const { return splineController_.get(); }

  void Awake() override;
  void Update() override;
  void OnPointerDown(engine::PointerEventData& event) override;
  void OnDrag(engine::PointerEventData& event) override;
  void OnPointerUp(engine::PointerEventData& event) override;
  void OnCollisionEnter(const engine::Collision3D& collision) override;
  void Horn();

  // A swipe must be longer than this share of the screen height.
  static constexpr float kSwipeScreenShare = 0.02f;
  // A burst sets the speed to this multiple of commonSpeed.
  static constexpr float kBurstFactor = 5;
  // Each second the speed closes this multiple of the gap to commonSpeed.
  static constexpr float kRelaxPerSecond = 3;

private:
  engine::Ref<engine::SplineFollower> splineController_;
  int type_ = 0;
  float commonSpeed_ = 0;
  float speed_ = 0;
  bool isPointerDown_ = false;
  float pointerDownTimer_ = 0;
  float tapThreshold_ = 0.25f;  // seconds: shorter presses are taps, longer holds stop the car
  engine::Vec3 downScreenPos_{};
  float hornTimer_ = 0;
  float HORN_INTERVAL = 0.4f;  // seconds between two horns at least
};

}  // namespace Kavuri::Pondra
