// Where a finger lands on the things of the screen: the points that the
// automatic player and the test hooks press, in screen pixels (origin
// bottom-left), and whether a press there really reaches the object.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/World.h"

namespace engine {
class Camera;
}
namespace Kavuri::Pondra {
class DrivingController;
class MatchingItem;
class ShapeSnapTarget;
}

namespace pondra_app {

// Screen point at the centre of an object: a UI rectangle's centre or a
// world object's position through the main camera.
bool ScreenPointOf(engine::World& world, engine::GameObject& object, engine::Vec2& point);
// Whether a press at the screen point lands on the object or a child of it.
bool Reaches(engine::World& world, engine::Vec2 screen, const engine::GameObject& object);
// A point of the 2D world (z = 0) on the camera's screen.
engine::Vec2 ToScreen(engine::Camera& camera, engine::Vec2 world);
// Where to press a matching figure: its middle, or another part of it that
// nothing covers; false when no part of it can be reached.
bool FigurePressPoint(engine::World& world, engine::Camera& camera, Kavuri::Pondra::MatchingItem& item,
                      engine::Vec2& point);
// Where to let go of a figure over a silhouette: the figure floats above the
// finger, so the finger aims below it.
engine::Vec2 DropPoint(engine::Camera& camera, const Kavuri::Pondra::ShapeSnapTarget& target);
// Where a finger lands on car `car` of the driving scene now; false when it
// is off the screen or covered.
bool CarPoint(engine::World& world, Kavuri::Pondra::DrivingController& driving, int car, engine::Vec2& point);

}  // namespace pondra_app
