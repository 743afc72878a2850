// Drag input for a 2D object: it follows one finger with a short lag, floats
// a little above it, and reports every step of the gesture (press, release,
// release without a drag, begin and end of a drag, trigger contact) to its
// owner through callback lists.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/world2d/Collider2D.h"
#include "engine/input/PointerEvents.h"
#include "game/matching/MatchingEvents.h"

#include <string>

namespace Kavuri::Pondra {

// Lets a matching piece be picked up, moved and dropped with one finger.
class Draggable : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler,
                  public engine::ITriggerHandler2D {
public:
  // World units the object floats above the finger while dragged.
  static constexpr float kLiftUnits = 0.55f;
  // Fraction of the remaining distance closed per second of frame time
  // (clamped to one step), so 0.3 of it per drag event at 60 fps.
  static constexpr float kFollowPerSecond = 18.0f;

  // When false, drag moves are ignored; begin and end are still reported.
  bool canDrag = true;
  // The piece's type (a car id); the owning matching piece writes its own.
  std::string type;
  EventDraggable OnPointerDownCallBack;
  EventDraggable OnPointerUpCallBack;
  EventDraggable OnBeginDragCallBack;
  EventDraggable OnEndDragCallBack;
  EventDraggable OnTriggerEnter2DCallBack;
  EventDraggable OnPointerUpWithNoDragCallBack;
  // Keep the grab offset while dragging (else the origin goes to the finger).
  bool useOffset = false;
  // Scene settings carried with the component; nothing reads them.
  bool isNewSticker = false;
  engine::Ref<engine::GameObject> stickerPoint;
  // Written by the round controller: true while the piece lies on its silhouette.
  bool isCorrect = false;

  bool isDragging() const { return isDrag; }

  void OnPointerDown(engine::PointerEventData& event) override;
  void OnPointerUp(engine::PointerEventData& event) override;
  void OnBeginDrag(engine::PointerEventData& event) override;
  void OnDrag(engine::PointerEventData& event) override;
  void OnEndDrag(engine::PointerEventData& event) override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
  // The pointer's screen position as a world point through the main camera.
  bool ScreenToWorld(engine::Vec2 screen, engine::Vec3& world) const;

  engine::Vec3 offset{};
  bool isDrag = false;
};

}  // namespace Kavuri::Pondra
