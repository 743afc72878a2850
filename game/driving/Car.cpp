/*
 * Turns touches, collisions and frame time into one speed along the track. The event handlers
 * write speed_ directly; Update then pulls it towards commonSpeed_, moves the spline follower by
 * it and applies a held press. A burst or a bounce is therefore just a starting value that fades
 * over the next frames.
 */
#include "game/driving/Car.h"

#include "engine/core/World.h"
#include "engine/world3d/SplineFollower.h"
#include "game/core/GameManager.h"

#include <algorithm>

namespace Kavuri::Pondra {

namespace {
// Not to be confused with the member flag playSE. Without a GameManager the request is silently
// dropped.
void PlaySE(const char* id) {
  if (auto* gm = GameManager::Instance()) gm->playSE(id, 1);
}
}  // namespace

void Car::SetTemplate(const Template& values) {
  type_ = values.type;
  commonSpeed_ = values.commonSpeed;
  speed_ = values.speed;
  size = values.size;
  tapThreshold_ = values.tapThreshold;
  backAcceleration = values.backAcceleration;
  HORN_INTERVAL = values.hornInterval;
  playSE = values.playSE;
}

void Car::Awake() { splineController_ = GetComponent<engine::SplineFollower>(); }

void Car::OnPointerDown(engine::PointerEventData& event) {
  pointerDownTimer_ = 0;
  isPointerDown_ = true;
  isDrag = false;
  downScreenPos_ = {event.position.x, event.position.y, 0};
}

void Car::OnDrag(engine::PointerEventData& event) {
  // One press gives at most one swipe burst; isDrag also keeps OnPointerUp from adding a tap
  // burst.
  if (isDrag) return;
  const float screenHeight = float(world().device().height);
  // Both axes are divided by the height, so on a screen 1000 pixels high a swipe must exceed 20
  // pixels in any direction.
  const engine::Vec3 d = (engine::Vec3{event.position.x, event.position.y, 0} - downScreenPos_) * (1.0f / screenHeight);
  if (d.Length() > kSwipeScreenShare) {
    isDrag = true;
    isPointerDown_ = false;
    speed_ = commonSpeed_ * kBurstFactor;
    PlaySE("driving_speedup");
  }
}

void Car::OnPointerUp(engine::PointerEventData&) {
  if (!isDrag && pointerDownTimer_ < tapThreshold_) {
    speed_ = commonSpeed_ * kBurstFactor;
    PlaySE("driving_speedup");
  }
  isPointerDown_ = false;
  pointerDownTimer_ = 0;
}

void Car::Update() {
  const float dt = float(world().time().deltaTime);
  // At 60 frames per second the factor is 0.05, a twentieth of the gap. The clamp stops a long
  // frame from overshooting: 0.5 seconds would give 1.5 and is cut to 1.
  speed_ += (commonSpeed_ - speed_) * std::clamp(dt * kRelaxPerSecond, 0.0f, 1.0f);
  // One step per frame: the game runs at 60 frames per second.
  if (auto* follower = splineController_.get()) follower->SetPosition(follower->position() + speed_ / 60);
  if (isPointerDown_) {
    pointerDownTimer_ += dt;
    // Repeated each frame of the hold, because the relaxation above would speed the car up again.
    if (pointerDownTimer_ >= tapThreshold_) speed_ = 0;
  }
  hornTimer_ += dt;
}

void Car::OnCollisionEnter(const engine::Collision3D& collision) {
  if (auto* other = collision.gameObject ? collision.gameObject->GetComponent<Car>() : nullptr; other && playSE)
    PlaySE(size == SIZE::L || other->size == SIZE::L ? "driving_collide_l" : "driving_collide");
  if (collision.contacts.empty()) return;
  // In the car's own space, so the sign of z is relative to its heading. With commonSpeed_ 2 and
  // backAcceleration 5 the speed becomes -10 or 10.
  const engine::Vec3 local = transform().InverseTransformPoint(collision.GetContact(0).point);
  // Hit ahead of the centre: bounce back; from behind: shoved forward.
  speed_ = local.z > 0 ? -(commonSpeed_ * backAcceleration) : commonSpeed_ * backAcceleration;
}

void Car::Horn() {
  // The timer starts at zero, so the first horn also has to wait out the interval.
  if (hornTimer_ < HORN_INTERVAL || !playSE) return;
  const char* id = nullptr;
  switch (hornType) {
    case 0: id = "driving_horn_s"; break;
    case 1: id = "driving_horn_m"; break;
    case 2: id = "driving_horn_l"; break;
    default: return;
  }
  PlaySE(id);
  hornTimer_ = 0;
}

}  // namespace Kavuri::Pondra
