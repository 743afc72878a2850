// Pointer events: the data handed to pointer handlers and the handler
// interfaces a component implements to receive them. Positions are screen
// pixels of the device profile with the origin at the bottom-left corner.
// One gesture arrives in the order down, begin drag, drag..., up, click
// (only when no drag began and the release is over the pressed object),
// end drag.
#pragma once
#include "engine/base/Math.h"

namespace engine {

class Camera;
class GameObject;

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vec2 position;          // now
  Vec2 delta;             // since the previous event of this gesture
  Vec2 pressPosition;     // where the press began
  Vec3 pressWorldPosition;  // the hit point of the press (world or screen units of what was hit)
  GameObject* rawPointerPress = nullptr;  // what the press hit
  GameObject* pointerPress = nullptr;     // the object receiving up and click
  GameObject* pointerDrag = nullptr;      // the object receiving the drag events
  Camera* pressEventCamera = nullptr;     // the camera the press went through (null: overlay UI)
  bool dragging = false;
  bool eligibleForClick = false;
};

class IPointerDownHandler {
public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& event) = 0;
};

class IPointerUpHandler {
public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& event) = 0;
};

class IPointerClickHandler {
public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& event) = 0;
};

class IBeginDragHandler {
public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& event) = 0;
};

class IDragHandler {
public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& event) = 0;
};

class IEndDragHandler {
public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& event) = 0;
};

}  // namespace engine
