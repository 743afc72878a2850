// Scene pieces for the UI, input and rendering tests: a main camera, canvases,
// UI rectangles, sprites with colliders, and a component that records the
// pointer and trigger events it receives.
#pragma once
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/world2d/Collider2D.h"
#include "engine/ui/EmptyGraphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/input/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/SpriteRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_test {

using namespace engine;

// Orthographic main camera at z = -10 showing 2 x size world units in height.
inline Camera* MakeCamera(World& w, float size = 5, Vec3 position = {0, 0, -10}) {
  GameObject* o = w.CreateObject("Main Camera");
  o->transform().localPosition = position;
  auto* cam = o->AddComponent<Camera>();
  cam->orthographicSize = size;
  cam->isMain = true;
  cam->backgroundColor = Color::Black();
  return cam;
}

inline Canvas* MakeCanvas(World& w, const std::string& name, int order = 0) {
  GameObject* o = w.CreateObject(name);
  o->AddComponent<RectTransform>();
  auto* c = o->AddComponent<Canvas>();
  c->sortingOrder = order;
  o->AddComponent<CanvasGroup>();
  o->AddComponent<GraphicRaycaster>();
  return c;
}

// A UI child with a rectangle: centred anchors, at `position`, of `size` canvas units.
inline RectTransform* MakeRect(GameObject& parent, const std::string& name, Vec2 position = {}, Vec2 size = {100, 100}) {
  GameObject* o = parent.CreateChild(name);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// A full-canvas graphic that catches every touch on the canvas.
inline GameObject* MakeBlocker(Canvas& canvas, const std::string& name = "Blocker") {
  GameObject* o = canvas.gameObject()->CreateChild(name);
  o->AddComponent<RectTransform>()->Stretch();
  o->AddComponent<EmptyGraphic>();
  return o;
}

inline std::shared_ptr<Texture> SolidTexture(int w, int h, Rgba8 color) {
  auto t = Texture::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, color);
  return t;
}

// A world object with a sprite of `size` world units and a box collider over it.
inline GameObject* MakePiece(World& w, const std::string& name, Vec3 position, Vec2 size = {1, 1}, int order = 0) {
  GameObject* o = w.CreateObject(name);
  o->transform().localPosition = position;
  auto* sr = o->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::Create(SolidTexture(4, 4, {255, 255, 255, 255}), 4.0f / size.x);
  sr->sortingOrder = order;
  auto* box = o->AddComponent<BoxCollider2D>();
  box->size = size;
  return o;
}

// Records "Name:op" for every event it gets, into a log shared by all recorders.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public ITriggerHandler2D {
public:
  explicit Recorder(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
  void OnPointerDown(PointerEventData& e) override { Add("down", e); }
  void OnPointerUp(PointerEventData& e) override { Add("up", e); }
  void OnPointerClick(PointerEventData& e) override { Add("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
  void OnDrag(PointerEventData& e) override { Add("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Add("end", e); }
  void OnTriggerEnter2D(Collider2D& other) override { log_->push_back(name() + ":enter:" + other.name()); }
  void OnTriggerExit2D(Collider2D& other) override { log_->push_back(name() + ":exit:" + other.name()); }
  PointerEventData last;

private:
  void Add(const char* op, PointerEventData& e) {
    log_->push_back(name() + ":" + op);
    last = e;
  }
  std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace ui_test
