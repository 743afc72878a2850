// Pointer input: one pointer, fed by the backend as raw presses, moves and
// releases in screen pixels of the device profile with the origin at the
// bottom-left corner (backends convert from window coordinates, y down).
// Events are queued and delivered at FramePhase::Input; several moves in
// one frame count as one. What a press hits is asked of the registered
// raycasters in priority order, the first hit winning: the UI (the topmost
// graphic that catches rays on a canvas whose raycaster is on), then the 2D
// world (the collider under the pointer through the main camera), then the
// 3D world. Handlers are found on the hit object or the first parent that
// has them. Every delivered event is traced as "pointer" with op, x, y and
// target.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/PointerEvents.h"

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace engine {

class Camera;

struct PointerHit {
  enum class Source { None, UI, World2D, World3D };
  Source source = Source::None;
  GameObject* object = nullptr;
  Camera* camera = nullptr;  // null for overlay UI
  Ref<Component> cameraLife; // empties when the camera is destroyed
  Vec3 point;                // world point (UI: the screen point)
  float distance = 0;
};

// A source of pointer hits (the UI, the 2D world, the 3D world).
class PointerRaycaster {
public:
  virtual ~PointerRaycaster() = default;
  // What a press at the screen point hits in this source; Source::None when nothing.
  virtual PointerHit Raycast(Vec2 screen) = 0;
};

// The order in which the engine's sources are asked (lowest first).
constexpr int kRaycastOrderUI = 0;
constexpr int kRaycastOrderWorld2D = 100;
constexpr int kRaycastOrderWorld3D = 200;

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

  // Registers a source of hits, asked in `order` (ties: registration order).
  // The raycaster outlives its registration or removes itself.
  void AddRaycaster(int order, PointerRaycaster* raycaster);
  void RemoveRaycaster(PointerRaycaster* raycaster);

  // What a press at the screen point would hit now.
  PointerHit Raycast(Vec2 screen);

  // Drag threshold in density-independent pixels (times the device density).
  float dragThresholdDp = 10;
  float dragThresholdPixels() const;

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
  std::vector<std::pair<int, PointerRaycaster*>> raycasters_;
  std::vector<RawEvent> queue_;
  std::vector<RawEvent> processing_;
  bool pressed_ = false;
  PointerEventData data_;
  Ref<GameObject> rawPress_, press_, drag_;
  Camera* pressCamera_ = nullptr;
  Ref<Component> pressCameraLife_;
};

}  // namespace engine
