// Base of a scene component with one live instance in each world, reached
// through the static Instance(); a duplicate removes itself (and its object)
// on creation.
#pragma once
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/core/WorldLocal.h"

#include <string>

template <class T>
class SingletonBehaviour : public engine::Component {
public:
  // The live instance of the current world (see engine::World::Current).
  static T* Instance() {
    engine::World* world = engine::World::Current();
    if (world) return InstanceIn(*world);
    LogMissing();
    return nullptr;
  }
  // The live instance of `world`, searched in its loaded scenes when none is
  // cached; logs an error on every lookup that finds nothing.
  static T* InstanceIn(engine::World& world) {
    engine::Ref<T>& cached = instance.In(world);
    if (!cached) cached = world.FindObjectOfType<T>();
    if (!cached) LogMissing();
    return cached.get();
  }

  // Scene-set: keep the instance's object across scene changes.
  bool dontDestroyOnLoad = false;

protected:
  SingletonBehaviour() = default;

  void Awake() override {
    T* survivor = InstanceIn(world());
    if (survivor != static_cast<engine::Component*>(this)) {
      world().Destroy(static_cast<engine::Component*>(this));
      world().Destroy(gameObject());
      engine::Log::Warning(engine::TypeNameOf<T>() +
                           " は既に他のGameObjectにアタッチされているため、コンポーネントを破棄しました. "
                           "アタッチされているGameObjectは " +
                           (survivor ? survivor->gameObject()->name() : std::string()) + " です.");
      return;
    }
    if (dontDestroyOnLoad) world().DontDestroyOnLoad(gameObject());
  }

private:
  static void LogMissing() { engine::Log::Error(engine::TypeNameOf<T>() + " をアタッチしているGameObjectはありません"); }

  static inline engine::WorldLocal<engine::Ref<T>> instance;
};
