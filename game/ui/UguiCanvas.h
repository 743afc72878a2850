// Base of every full-screen UI layer: shown (opaque, taking touches) or
// hidden (transparent, letting touches through), switched at once or with a
// 0.3 s fade after a delay.
#pragma once
#include "engine/core/Object.h"
#include "game/core/ScreenLayer.h"

#include <functional>

namespace engine {
class Canvas;
class CanvasGroup;
class GraphicRaycaster;
}  // namespace engine

namespace Kavuri::Pondra {

class UguiCanvas : public engine::Component, public ScreenLayer {
public:
  using CompleteHandler = std::function<void()>;

  // Scene-set: start hidden.
  bool hideOnAwake = false;

  void Awake() override;
  void Start() override {}
  void Update() override {}
  virtual void ShowWithAnimation(float delay, CompleteHandler completeHandler = {});
  virtual void HideWithAnimation(float delay, CompleteHandler completeHandler = {});
  void Show() override;
  void Hide() override;

  static constexpr float kFadeSeconds = 0.3f;

protected:
  engine::Canvas* c = nullptr;
  engine::CanvasGroup* cg = nullptr;
  engine::GraphicRaycaster* gr = nullptr;
};

// A play scene's plain UI layer.
class UguiCanvasGame : public UguiCanvas {};

// The title screen's main layer.
class UguiCanvasTitle : public UguiCanvas {};

}  // namespace Kavuri::Pondra
