// A static that every world holds a copy of. The game's code names some of
// its state as class statics (an instance cache, a switch, a base address, a
// volume), yet two worlds in one process, two whole games included, must see
// nothing of each other's. Declared as such a static, a WorldLocal keeps its
// value in the current world (World::Current(): the world whose frame, scene
// load, instantiation or hooks run, else the one last made current on this
// thread), made from the initial value when that world first asks.
//
// With no current world there is nowhere to keep a value: reads give the
// initial value and a write is refused with an error line. Values live on the
// world's main thread; other threads neither read nor write them.
#pragma once
#include "engine/base/Log.h"
#include "engine/core/World.h"

#include <utility>

namespace engine {

template <class T>
class WorldLocal {
public:
  WorldLocal() : initial_() {}
  explicit WorldLocal(T initial) : initial_(std::move(initial)) {}
  WorldLocal(const WorldLocal&) = delete;

  // This world's value.
  T& In(World& world) const { return world.Local<T>(this, initial_); }
  // The current world's value, else the initial value.
  const T& Get() const {
    World* world = World::Current();
    return world ? In(*world) : initial_;
  }
  operator const T&() const { return Get(); }
  // Sets the current world's value.
  WorldLocal& operator=(T value) {
    if (World* world = World::Current()) In(*world) = std::move(value);
    else Log::Error("a per-world value was set with no world current; it is not kept");
    return *this;
  }

private:
  const T initial_;
};

}  // namespace engine
