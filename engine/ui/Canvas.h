// Canvases: the root of a UI layer. A canvas covers the screen (or its
// camera's viewport) and is scaled by width from a reference resolution:
// with 750 x 1334 a canvas is 750 units wide and screenHeight * 750 /
// screenWidth units tall, one unit being screenWidth / 750 pixels. UI
// positions map to screen pixels (the canvas object's transform is set so);
// a camera canvas is drawn with its camera, in sorting order among the
// camera's sprites, an overlay canvas on top of every camera.
#pragma once
#include "engine/base/Math.h"
#include "engine/core/Object.h"
#include "engine/base/Affine2D.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

// A full-screen UI layer: title, dialogs, loading screen.
class Canvas : public Component {
public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;        // ScreenSpaceCamera: drawn by it (none: as an overlay)
  float planeDistance = 100;      // ScreenSpaceCamera: distance used when sorting against sprites
  int sortingLayer = 0;
  int sortingOrder = 0;           // higher draws (and catches touches) on top
  Vec2 referenceResolution{750, 1334};
  float matchWidthOrHeight = 0;   // 0: scale by width, 1: by height, between: blend
  float referencePixelsPerUnit = 100;

  // No canvas above it: it lays itself out and sorts on its own. A canvas
  // below another is part of that canvas's layer.
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The camera drawing it; null for an overlay (or a camera canvas with no camera).
  Camera* renderCamera() const;
  // Whether it is drawn and can catch touches now (a camera canvas whose
  // camera is disabled is neither).
  bool isShown() const;
  // Screen pixels covered and pixels per canvas unit.
  Rect pixelRect() const;
  float scaleFactor() const;
  Vec2 size() const;  // canvas units
  // Canvas units (origin at the canvas centre) to screen pixels.
  Affine2D canvasToScreen() const;

  // Sets the root rectangle and, for a canvas without a parent, its transform.
  void UpdateRootLayout();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
