// The game's callback-list types with one argument, for controls, the drag
// component and scene bindings. Each is a multicast event: handlers run in
// the order added, and one bound to a destroyed component is skipped.
#pragma once
#include "engine/core/Callback.h"

#include <string>

namespace engine {
class GameObject;
struct PointerEventData;
}  // namespace engine

namespace Kavuri::Pondra {

class Draggable;

// A switch or check box reporting its new state.
using EventWithBool = engine::CallbackList<bool>;
using EventWithInt = engine::CallbackList<int>;
using EventWithString = engine::CallbackList<std::string>;
// Carries a scene object.
using EventWithObject = engine::CallbackList<engine::GameObject*>;
// A step of a drag gesture: the Draggable that raises it and the pointer
// event, which is null for a trigger contact.
using EventDraggable = engine::CallbackList<Draggable*, engine::PointerEventData*>;

}  // namespace Kavuri::Pondra
