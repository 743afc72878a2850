// The loading layer shown during scene changes, with a small car hopping
// across it in ten steps of 40 units.
#pragma once
#include "game/ui/UguiCanvas.h"

namespace engine {
class RectTransform;
}

namespace Kavuri::Pondra {

class UguiCanvasLoading : public UguiCanvas {
public:
  engine::Ref<engine::RectTransform> car;  // scene-set
  bool moveCar = false;
  int moveCarSeq = 0;
  float moveCarTimer = 0;
  static constexpr float moveCarXMax = 400;     // never reached
  static constexpr float moveCarXOnce = 40;     // units per hop
  static constexpr float moveCarInterval = 0.2f;  // seconds between hops

  void Start() override {}
  void Update() override;
  void Show() override;
  void Hide() override;

private:
  void PlaceCar();
};

}  // namespace Kavuri::Pondra
