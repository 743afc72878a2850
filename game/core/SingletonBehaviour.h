// Base of a scene component with one live instance, reached through the
// static Instance(); a duplicate removes itself (and its object) on creation.
#pragma once
#include "engine/base/Log.h"
#include "engine/core/World.h"

#include <string>

template <class T>
class SingletonBehaviour : public engine::Component {
public:
  // The live instance, searched in the loaded scenes when none is cached;
  // logs an error on every lookup that finds nothing.
  static T* Instance() {
    if (T* cached = instance.get()) return cached;
    engine::World* world = engine::World::Current();
    instance = world ? world->FindObjectOfType<T>() : nullptr;
    if (!instance) engine::Log::Error(engine::TypeNameOf<T>() + " をアタッチしているGameObjectはありません");
    return instance.get();
  }

  // Scene-set: keep the instance's object across scene changes.
  bool dontDestroyOnLoad = false;

protected:
  SingletonBehaviour() = default;

  void Awake() override {
    T* survivor = Instance();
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
  static inline engine::Ref<T> instance;
};
