// The back key (Escape on a desktop, the back button of a phone) acts as the
// back or close control of the screen on top. A button is marked as the back
// control of its screen by a BackControl on the same object. When the key
// goes down, the marked buttons that are active, interactable and in view (a
// press at their centre would land on them, not on a dialog, a loading
// screen or an advert above them) are the candidates, and the one on the
// topmost canvas is clicked as a tap would click it. With no candidate (the
// title screen, a transition, an advert whose close button has not come yet)
// the key does nothing.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class Button;

// Marks the Button on the same object as its screen's back or close control.
class BackControl : public Component {
public:
  void Awake() override;
};

// The world's back key: an Input-phase system after the keyboard.
class BackKey : public System {
public:
  static BackKey& Of(World& world);
  explicit BackKey(World& world) : world_(world) {}

  // The back control a press of the key clicks now; null when none.
  Button* Target();
  // Clicks it; false when there is none.
  bool Press();

  void Run(World& world, FramePhase phase) override;

private:
  World& world_;
};

}  // namespace engine
