// The switch that lets a canvas catch pointer presses: a root canvas takes
// touches only while a GraphicRaycaster on its object is enabled.
#pragma once
#include "engine/core/Object.h"

namespace engine {

// Routes pointer input to the canvas on the same object while enabled.
class GraphicRaycaster : public Component {};

}  // namespace engine
