// The UI pass shared by drawing and pointer routing: lays out a root
// canvas top-down and lists its active objects in drawing order (parents
// before children, siblings in order, so later ones lie on top), each with
// its local-to-screen map, rectangle, graphic and combined canvas group state.
#pragma once
#include "engine/base/Math.h"
#include "engine/base/Affine2D.h"
#include "engine/ui/CanvasGroup.h"

#include <vector>

namespace engine {

class Canvas;
class Graphic;
class RectTransform;
class World;

struct UiNode {
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;  // the enabled graphic on the object, if any
  Affine2D toScreen;           // local canvas units to screen pixels
  Rect localRect;              // local units, origin at the pivot
  CanvasGroupState group;
};

// Appends the canvas's nodes to out.
void LayoutCanvas(Canvas& canvas, std::vector<UiNode>& out);

// Shown root canvases, topmost first: overlay canvases above camera ones;
// overlays by sorting layer and order; camera canvases by camera depth,
// then layer and order, then the nearer plane.
std::vector<Canvas*> RootCanvasesTopmostFirst(World& world);

}  // namespace engine
