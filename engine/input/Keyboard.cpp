/*
 * Turns key events into per-frame state and maps key names to Key values. KeyDown, KeyUp and Tap
 * only append to queues; the held and pressed bits change in Run alone, which also puts releases
 * meant for the following frame back into the queue.
 */
#include "engine/input/Keyboard.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

std::optional<Key> KeyFromName(std::string_view name) {
  std::string lower;
  for (char ch : name) lower += char(std::tolower(static_cast<unsigned char>(ch)));
  // Relies on Key starting with A to Z in order: "G" becomes 'g', giving 6, which is Key::G.
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return Key(lower[0] - 'a');
  static const std::pair<const char*, Key> names[] = {
      {"leftshift", Key::LeftShift},     {"rightshift", Key::RightShift}, {"leftcontrol", Key::LeftControl},
      {"rightcontrol", Key::RightControl}, {"space", Key::Space},        {"return", Key::Return},
      {"escape", Key::Escape}};
  for (auto& [n, k] : names)
    if (lower == n) return k;
  return std::nullopt;
}

Keyboard& Keyboard::Of(World& world) {
  if (auto* k = world.Get<Keyboard>()) return *k;
  auto& k = world.Emplace<Keyboard>();
  world.AddSystem(FramePhase::Input, &k);
  return k;
}

void Keyboard::KeyDown(Key key) { queue_.push_back({key, true}); }
void Keyboard::KeyUp(Key key) { queue_.push_back({key, false}); }
void Keyboard::Tap(Key key) {
  KeyDown(key);
  releaseNext_.push_back(key);
}

void Keyboard::Run(World&, FramePhase) {
  downThisFrame_.reset();
  std::bitset<kKeys> releasedLate;
  for (const Event& e : queue_) {
    const size_t i = size_t(e.key);
    if (e.down) {
      // A repeated down for a key already held is not a new press.
      if (!held_[i]) downThisFrame_[i] = true;
      held_[i] = true;
    } else if (downThisFrame_[i]) {
      releasedLate[i] = true;  // seen as held in this frame, released after it
    } else {
      held_[i] = false;
    }
  }
  // Cleared before the late releases go in, or they would be lost.
  queue_.clear();
  for (size_t i = 0; i < kKeys; ++i)
    if (releasedLate[i]) queue_.push_back({Key(i), false});
  // Taps release after the frame that saw them.
  for (Key k : releaseNext_) queue_.push_back({k, false});
  releaseNext_.clear();
}

}  // namespace engine
