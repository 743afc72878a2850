/*
 * Computes a camera's zoom and position from the fit area in screen pixels. Start records the
 * scene's own camera size and then fits; later fits come through FitSizeCallBack and work from
 * that recorded size, so zooms do not add up. Each fit also updates room_ and the optional frame.
 */
#include "game/ui/UguiFitWorldCamera.h"

#include "engine/ui/Canvas.h"
#include "engine/world2d/Camera.h"
#include "game/core/GameManager.h"

#include <algorithm>

namespace Kavuri::Pondra {

void UguiFitWorldCamera::Start() {
  auto* camera = GetComponent<engine::Camera>();
  if (!camera) return;
  baseOrthographicSize_ = camera->orthographicSize;
  basePosition_ = transform().position();
  FitSize();
  if (auto* gm = GameManager::Instance(); gm && gm->FitSizeCallBack)
    gm->FitSizeCallBack->Add(this, [this] { FitSize(); });
}

void UguiFitWorldCamera::FitSize() {
  auto* gm = GameManager::Instance();
  auto* camera = GetComponent<engine::Camera>();
  // The base size is 0 until Start has stored it, so an earlier call does nothing.
  if (!gm || !camera || baseOrthographicSize_ <= 0) return;
  const auto& device = world().device();
  const float w = float(device.width), h = float(device.height);
  // The fit area in screen pixels, less the top band.
  const float x0 = gm->fitRectAnchorMin.x * w, x1 = gm->fitRectAnchorMax.x * w;
  const float y0 = gm->fitRectAnchorMin.y * h, fitTop = gm->fitRectAnchorMax.y * h;
  const float pixelsPerCanvasUnit = reserveCanvas ? reserveCanvas->scaleFactor() : w / 750.0f;
  const float y1 = fitTop - topReserveCanvasUnits * pixelsPerCanvasUnit;
  if (x1 <= x0 || y1 <= y0) return;
  // Pixels per world unit: as the scene made it, or less where the design
  // would not fit.
  const float basePixelsPerUnit = h / (2 * baseOrthographicSize_);
  // The smallest scale wins. With h 1000 and base size 5 the scene has 100 pixels per unit; a room
  // 800 pixels high for a design of 10 units allows 80, so the size becomes 6.25.
  const float pixelsPerUnit = std::min({basePixelsPerUnit, (x1 - x0) / designSize.x, (y1 - y0) / designSize.y});
  camera->orthographicSize = h / (2 * pixelsPerUnit);
  // The design's centre at the centre of the room.
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // The camera moves opposite to the room's shift: a room centred 40 pixels below mid-screen, at
  // 80 pixels per unit, puts the eye 0.5 units above the design's centre.
  const engine::Vec2 eye{designCenter.x - (cx - w / 2) / pixelsPerUnit, designCenter.y - (cy - h / 2) / pixelsPerUnit};
  transform().SetPosition({eye.x, eye.y, basePosition_.z});
  room_ = engine::Rect(eye.x + (x0 - w / 2) / pixelsPerUnit, eye.y + (y0 - h / 2) / pixelsPerUnit,
                       (x1 - x0) / pixelsPerUnit, (y1 - y0) / pixelsPerUnit);
  if (auto* f = frame.get()) {
    // Measured to fitTop, not y1, so the frame also covers the reserved top band.
    const float fitW = (x1 - x0) / pixelsPerUnit, fitH = (fitTop - y0) / pixelsPerUnit;
    const engine::Vec2 centre{room_.x + room_.width / 2, eye.y + ((y0 + fitTop) / 2 - h / 2) / pixelsPerUnit};
    f->transform().SetPosition({centre.x, centre.y, f->transform().position().z});
    f->transform().localScale = {fitW / frameSpriteSize.x, fitH / frameSpriteSize.y, 1};
  }
}

}  // namespace Kavuri::Pondra
