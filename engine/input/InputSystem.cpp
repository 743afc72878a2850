// Pointer routing: the raycasters in order, handler search and the
// down / begin drag / drag / up / click / end drag sequence.
#include "engine/input/InputSystem.h"

#include "engine/input/Handlers.h"

#include <algorithm>

namespace engine {

// Turns queued pointer events into handler calls on world objects, in the world's input phase. The
// system is created and registered on first use, after which presses, moves and releases wait in a
// queue until the frame's run. A press raycasts and picks the objects to be pressed and dragged,
// moves may turn the gesture into a drag, and a release ends it with an up, then a click or an end
// of drag. These steps share one event record, refreshed from the held references before handlers
// see it.
InputSystem& InputSystem::Of(World& world) {
  if (auto* s = world.Get<InputSystem>()) return *s;
  auto& s = world.Emplace<InputSystem>(world);
  world.AddSystem(FramePhase::Input, &s);
  return s;
}

InputSystem::InputSystem(World& world) : world_(world) {}

// Densities below 1 count as 1: density 3 triples dragThresholdDp, while 0.75 leaves it unchanged.
float InputSystem::dragThresholdPixels() const { return dragThresholdDp * std::max(1.0f, world_.device().density); }

void InputSystem::PointerDown(float x, float y, PointerButton button) {
  queue_.push_back({RawEvent::Kind::Down, {x, y}, button});
}
// The button is only a filler here: Run passes it on for presses alone.
void InputSystem::PointerMove(float x, float y) { queue_.push_back({RawEvent::Kind::Move, {x, y}, PointerButton::Left}); }
void InputSystem::PointerUp(float x, float y) { queue_.push_back({RawEvent::Kind::Up, {x, y}, PointerButton::Left}); }

void InputSystem::Run(World&, FramePhase) {
  if (queue_.empty()) return;
  // Handlers may queue further events while this batch runs; those land in queue_ and wait for the
  // next run, so the loop's vector never changes under it.
  processing_.swap(queue_);
  queue_.clear();
  for (size_t i = 0; i < processing_.size(); ++i) {
    const RawEvent& e = processing_[i];
    switch (e.kind) {
      case RawEvent::Kind::Down: Down(e.position, e.button); break;
      case RawEvent::Kind::Move:
        // Moves in one frame count as one: the last before the next press or release.
        if (i + 1 < processing_.size() && processing_[i + 1].kind == RawEvent::Kind::Move) break;
        Move(e.position);
        break;
      case RawEvent::Kind::Up: Up(e.position); break;
    }
  }
  processing_.clear();
}

// ---------------------------------------------------------------- raycasts

void InputSystem::AddRaycaster(int order, PointerRaycaster* raycaster) {
  // Adding a raycaster again moves it to the new order instead of listing it twice.
  RemoveRaycaster(raycaster);
  // Equal orders keep the sequence of adding: a new 10 among 0, 10, 20 goes between 10 and 20.
  auto at = std::upper_bound(raycasters_.begin(), raycasters_.end(), order,
                             [](int o, const std::pair<int, PointerRaycaster*>& e) { return o < e.first; });
  raycasters_.insert(at, {order, raycaster});
}

void InputSystem::RemoveRaycaster(PointerRaycaster* raycaster) {
  std::erase_if(raycasters_, [&](const auto& e) { return e.second == raycaster; });
}

PointerHit InputSystem::Raycast(Vec2 screen) {
  // Lower orders are asked first, and the first hit hides all later raycasters.
  for (auto& [order, raycaster] : raycasters_)
    if (PointerHit hit = raycaster->Raycast(screen); hit.object) return hit;
  return {};
}

// ---------------------------------------------------------------- events

void InputSystem::Sync() {
  data_.rawPointerPress = rawPress_.get();
  data_.pointerPress = press_.get();
  data_.pointerDrag = drag_.get();
  data_.pressEventCamera = pressCameraLife_ ? pressCamera_ : nullptr;
}

void InputSystem::TracePointer(const char* op, GameObject* target) {
  world_.Trace("pointer", {{"op", op},
                           {"x", data_.position.x},
                           {"y", data_.position.y},
                           {"target", target ? nlohmann::json(target->name()) : nlohmann::json(nullptr)}});
}

void InputSystem::Down(Vec2 p, PointerButton button) {
  if (pressed_) Up(data_.position);  // a press without a release: close the old gesture
  pressed_ = true;
  data_ = PointerEventData{};
  data_.button = button;
  data_.position = data_.pressPosition = p;
  data_.eligibleForClick = true;

  PointerHit hit = Raycast(p);
  rawPress_ = hit.object;
  pressCamera_ = hit.camera;
  pressCameraLife_ = hit.cameraLife;
  data_.pressWorldPosition = hit.point;
  // The fallbacks let an object that handles only clicks or releases still become press_, which Up
  // needs to deliver either.
  GameObject* press = FindHandlerObject<IPointerDownHandler>(hit.object);
  if (!press) press = FindHandlerObject<IPointerClickHandler>(hit.object);
  if (!press) press = FindHandlerObject<IPointerUpHandler>(hit.object);
  press_ = press;
  drag_ = FindHandlerObject<IDragHandler>(hit.object);
  if (!drag_) drag_ = FindHandlerObject<IBeginDragHandler>(hit.object);
  Sync();
  TracePointer("down", press ? press : hit.object);
  ExecuteOn<IPointerDownHandler>(press_.get(), [&](IPointerDownHandler& h) {
    Sync();
    h.OnPointerDown(data_);
  });
}

void InputSystem::Move(Vec2 p) {
  // The position is kept current even with no press, so the next delta starts from the latest
  // point.
  data_.delta = p - data_.position;
  data_.position = p;
  if (!pressed_ || (data_.delta.x == 0 && data_.delta.y == 0)) return;
  if (!drag_) return;
  if (!data_.dragging) {
    Vec2 d = data_.position - data_.pressPosition;
    float th = dragThresholdPixels();
    // Squared lengths avoid a root. Reaching the threshold is enough: with 10 pixels, a move of
    // (6, 8) gives 100 against 100 and starts the drag.
    if (d.x * d.x + d.y * d.y < th * th) return;
    data_.dragging = true;
    // Once a drag begins, the click is lost even if the pointer returns to where it was pressed.
    data_.eligibleForClick = false;
    Sync();
    TracePointer("begin_drag", drag_.get());
    ExecuteOn<IBeginDragHandler>(drag_.get(), [&](IBeginDragHandler& h) {
      Sync();
      h.OnBeginDrag(data_);
    });
    // A press on something other than the dragged object is cancelled.
    if (press_ && press_.get() != drag_.get()) {
      Sync();
      TracePointer("up", press_.get());
      ExecuteOn<IPointerUpHandler>(press_.get(), [&](IPointerUpHandler& h) {
        Sync();
        h.OnPointerUp(data_);
      });
      // Clearing press_ keeps Up from sending this object a second release.
      press_.reset();
    }
  }
  // The hooks just run may have destroyed the dragged object, so it is tested again.
  if (!drag_) return;
  Sync();
  TracePointer("drag", drag_.get());
  ExecuteOn<IDragHandler>(drag_.get(), [&](IDragHandler& h) {
    Sync();
    h.OnDrag(data_);
  });
}

void InputSystem::Up(Vec2 p) {
  if (!pressed_) return;
  // A release at a new place counts as a move first, so a jump past the threshold still gets its
  // begin and drag calls before the up.
  if (p.x != data_.position.x || p.y != data_.position.y) Move(p);
  data_.delta = {};
  Sync();
  GameObject* press = press_.get();
  if (press) {
    TracePointer("up", press);
    ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) {
      Sync();
      h.OnPointerUp(data_);
    });
  } else {
    TracePointer("up", nullptr);
  }
  // press_ is read again because the up handler may have destroyed the object.
  if (data_.eligibleForClick && !data_.dragging && press_) {
    PointerHit over = Raycast(p);
    GameObject* clickTarget = FindHandlerObject<IPointerClickHandler>(over.object);
    // Handler objects are compared, not the objects hit, so pressing one child of a button and
    // releasing over another can still click.
    if (clickTarget && clickTarget == press_.get()) {
      Sync();
      TracePointer("click", clickTarget);
      ExecuteOn<IPointerClickHandler>(clickTarget, [&](IPointerClickHandler& h) {
        Sync();
        h.OnPointerClick(data_);
      });
    }
  }
  if (data_.dragging && drag_) {
    Sync();
    TracePointer("end_drag", drag_.get());
    ExecuteOn<IEndDragHandler>(drag_.get(), [&](IEndDragHandler& h) {
      Sync();
      h.OnEndDrag(data_);
    });
  }
  pressed_ = false;
  data_.dragging = false;
  data_.eligibleForClick = false;
  rawPress_.reset();
  press_.reset();
  drag_.reset();
  pressCamera_ = nullptr;
  pressCameraLife_.reset();
  // Drops the finished gesture's pointers from data_ too, now that the references are reset.
  Sync();
}

}  // namespace engine
