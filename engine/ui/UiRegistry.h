// The per-world list of the canvases that are active and enabled, kept by
// their enable and disable hooks so that layout, input and drawing never
// search the object tree. A subclass of Canvas that overrides OnEnable or
// OnDisable calls the base.
#pragma once
#include <vector>

namespace engine {

class Canvas;
class World;

class UiRegistry {
public:
  // The world's registry, made on first use.
  static UiRegistry& Of(World& world);

  // In enable order.
  std::vector<Canvas*> canvases;
};

}  // namespace engine
