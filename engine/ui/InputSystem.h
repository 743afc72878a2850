// Pointer input: one pointer, fed by the backend as raw presses, moves and
// releases in screen pixels of the device profile with the origin at the
// bottom-left corner (backends convert from window coordinates, y down).
// Events are queued and delivered at FramePhase::Input; several moves in
// one frame count as one. A press goes to the topmost UI graphic that
// catches rays on a canvas whose raycaster is on (a hidden canvas lets it
// through, a shown one blocks what lies below), else to the 2D collider
// under the pointer through the main camera (highest sorting layer and
// order, then nearest), else to the 3D hook. Handlers are found on the hit
// object or the first parent that has them. Every delivered event is traced
// as "pointer" with op, x, y and target.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/PointerEvents.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Canvas;

struct PointerHit {
  enum class Source { None, UI, World2D, World3D };
  Source source = Source::None;
  GameObject* object = nullptr;
  Camera* camera = nullptr;  // null for overlay UI
  Vec3 point;                // world point (UI: the screen point)
  float distance = 0;
};

class InputSystem : public System {
public:
  // The world's input system, installed as a service and an Input system on first use.
  static InputSystem& Of(World& world);
  explicit InputSystem(World& world);

  // Raw events from the backend (screen pixels, origin bottom-left).
  void PointerDown(float x, float y, PointerButton button = PointerButton::Left);
  void PointerMove(float x, float y);
  void PointerUp(float x, float y);

  void Run(World& world, FramePhase phase) override;

  // What a press at the screen point would hit now.
  PointerHit Raycast(Vec2 screen);
  PointerHit RaycastUI(Vec2 screen);
  PointerHit RaycastWorld2D(Vec2 screen);

  // Drag threshold in density-independent pixels (times the device density).
  float dragThresholdDp = 10;
  float dragThresholdPixels() const;
  // The camera for world hits; null: Camera::Main.
  Ref<Camera> eventCamera;
  // Hit test against 3D colliders, tried when neither UI nor 2D was hit:
  // fills the hit object and its distance along the ray and returns true.
  std::function<bool(const Ray& ray, GameObject*& hit, float& distance)> raycast3D;

  bool isPressed() const { return pressed_; }
  const PointerEventData& current() const { return data_; }

private:
  struct RawEvent {
    enum class Kind { Down, Move, Up } kind;
    Vec2 position;
    PointerButton button;
  };
  void Down(Vec2 p, PointerButton button);
  void Move(Vec2 p);
  void Up(Vec2 p);
  void Sync();  // refreshes the object pointers of the event data
  void TracePointer(const char* op, GameObject* target);

  World& world_;
  std::vector<RawEvent> queue_;
  std::vector<RawEvent> processing_;
  bool pressed_ = false;
  PointerEventData data_;
  Ref<GameObject> rawPress_, press_, drag_;
  Ref<Camera> pressCamera_;
};

}  // namespace engine
