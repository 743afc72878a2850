/*
 * Steps a car along while the layer is shown: Show puts it at step 0 and sets moveCar, Update
 * counts time and places it, and Hide clears the flag.
 */
#include "game/ui/UguiCanvasLoading.h"

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace Kavuri::Pondra {

void UguiCanvasLoading::Show() {
  UguiCanvas::Show();
  moveCarSeq = 0;
  PlaceCar();
  moveCar = true;
}

void UguiCanvasLoading::Hide() {
  UguiCanvas::Hide();
  moveCar = false;
}

void UguiCanvasLoading::Update() {
  if (!moveCar) return;
  moveCarTimer += float(world().time().deltaTime);
  if (moveCarTimer > moveCarInterval) {
    ++moveCarSeq;
    // Steps run from 0 to 9, so x goes from 0 to 360 before it wraps.
    if (moveCarSeq > 9) moveCarSeq = 0;
    moveCarTimer = 0;  // the overshoot is dropped
  }
  PlaceCar();
}

void UguiCanvasLoading::PlaceCar() {
  auto* rect = car.get();
  if (!rect) return;
  rect->SetAnchoredPosition({moveCarSeq * moveCarXOnce, rect->anchoredPosition().y});
}

}  // namespace Kavuri::Pondra
