// Finding and calling handler interfaces on an object's components: the
// handlers are collected first and each is checked to be still alive and
// enabled just before its call, so a handler may destroy or disable others.
#pragma once
#include "engine/core/Object.h"

#include <utility>
#include <vector>

namespace engine {

template <class I>
struct HandlerRef {
  Ref<Component> owner;
  I* handler;
};

// The active, enabled components of the object implementing I.
template <class I>
std::vector<HandlerRef<I>> HandlersOn(const GameObject& object) {
  std::vector<HandlerRef<I>> out;
  if (object.destroyed() || !object.activeInHierarchy()) return out;
  for (auto& c : object.components())
    if (c->isActiveAndEnabled())
      if (auto* h = dynamic_cast<I*>(c.get())) out.push_back({Ref<Component>(c.get()), h});
  return out;
}

// The object itself or the first of its parents with an active, enabled I.
template <class I>
GameObject* FindHandlerObject(GameObject* object) {
  for (GameObject* o = object; o; o = o->transform().parent() ? o->transform().parent()->gameObject() : nullptr)
    if (!HandlersOn<I>(*o).empty()) return o;
  return nullptr;
}

// Calls f(handler) on every I of the object; returns whether any ran.
template <class I, class F>
bool ExecuteOn(GameObject* object, F&& f) {
  if (!object) return false;
  bool any = false;
  for (auto& h : HandlersOn<I>(*object)) {
    if (!h.owner || !h.owner->isActiveAndEnabled()) continue;
    f(*h.handler);
    any = true;
  }
  return any;
}

}  // namespace engine
