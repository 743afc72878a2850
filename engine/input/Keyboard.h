// Keyboard state, fed by the backend (SDL key events; headless: a script or
// a test) and read by components each frame: whether a key is held, and
// whether it went down in this frame. Events queued between frames are
// applied at FramePhase::Input, so a key pressed and released before one
// frame still counts as pressed in that frame.
#pragma once
#include "engine/core/World.h"

#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class Key : int {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  LeftShift, RightShift, LeftControl, RightControl, Space, Return, Escape,
  Count
};

// "LeftShift", "G", ... (case-insensitive); nullopt for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

class Keyboard : public System {
public:
  // The world's keyboard, installed as a service and an Input system on first use.
  static Keyboard& Of(World& world);

  // From the backend, between frames.
  void KeyDown(Key key);
  void KeyUp(Key key);
  // Down now and up again after the next frame has seen it.
  void Tap(Key key);

  bool GetKey(Key key) const { return held_[size_t(key)]; }
  bool GetKeyDown(Key key) const { return downThisFrame_[size_t(key)]; }

  void Run(World& world, FramePhase phase) override;

private:
  struct Event {
    Key key;
    bool down;
  };
  static constexpr size_t kKeys = size_t(Key::Count);
  std::vector<Event> queue_;
  std::vector<Key> releaseNext_;
  std::bitset<kKeys> held_, downThisFrame_;
};

}  // namespace engine
