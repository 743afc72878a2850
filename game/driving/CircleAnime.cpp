#include "game/driving/CircleAnime.h"

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/Camera.h"

namespace Kavuri::Pondra {

void CircleAnime::StartAnime() {
  gameObject()->SetActive(true);
  timer_ = 0;
}

void CircleAnime::StopAnime() { gameObject()->SetActive(false); }

// After the camera rig has placed the cameras, so the ring sits on the car
// as it is drawn in this frame.
void CircleAnime::LateUpdate() {
  timer_ += float(world().time().deltaTime);
  if (timer_ > TIME_LIMIT) StopAnime();
  engine::GameObject* car = targetCarT.get();
  engine::Camera* cam = worldCamera.get();
  if (!car || !cam) return;
  engine::Vec3 position = car->transform().position();
  if (!isOrthCamera) position.y += 0.2f;
  const engine::Vec3 screen = cam->WorldToScreenPoint(position);
  engine::Transform* parent = transform().parent();
  if (!parent) return;
  engine::Vec2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*engine::RectTransform::Of(*parent->gameObject()),
                                                                         {screen.x, screen.y}, uiCamera.get(), local))
    return;
  transform().localPosition = {local.x, local.y, 0};
}

}  // namespace Kavuri::Pondra
