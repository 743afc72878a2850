// Scene objects and components: the object tree that every scene is made of.
// A GameObject has a name, an active flag, a transform (parent and children)
// and components. References to objects and components (Ref<T>) read as empty
// once their target is destroyed.
#pragma once
#include "engine/base/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

class World;
class Scene;
class GameObject;
class Component;
class Task;

// A token that lives exactly as long as its object or component; references,
// callback lists and tweens hold weak pointers to it.
using LifeToken = std::weak_ptr<const void>;

template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target);  // defined below, needs T's life token
  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  // The target as a Component, for code that knows T only by name (and finds
  // an interface on it with dynamic_cast); null when empty.
  Component* component() const { return base_ && !life_.expired() ? base_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    ptr_ = nullptr;
    base_ = nullptr;
    life_.reset();
  }

private:
  T* ptr_ = nullptr;
  Component* base_ = nullptr;
  LifeToken life_;
};

// Position, rotation and scale relative to the parent, and the hierarchy.
class Transform {
public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  // Re-parents, keeping the world position when worldPositionStays is true.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // Child by path of names below this one: "Dialog/FitArea/Frame".
  Transform* Find(std::string_view path) const;
  Transform* root();

  Vec3 localPosition{};
  Quat localRotation{};
  Vec3 localScale{1, 1, 1};

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  Vec3 localEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 deg) { localRotation = Quat::Euler(deg); }
  Vec3 lossyScale() const;
  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  void Translate(Vec3 delta) { localPosition += delta; }
  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::Up());

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
  Vec3 TransformPoint(Vec3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }

private:
  friend class GameObject;
  friend class World;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class GameObject {
public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  Scene* scene() const { return scene_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and under active parents. Cached: the flags are read every
  // frame by every system, and change rarely.
  bool activeInHierarchy() const {
    if (destroyed_) return false;
    return activeEpoch_ == *hierarchyEpoch_ ? activeCached_ : RefreshActive();
  }
  void SetActive(bool active);

  // Adds a component. During instantiation of a template or a scene its
  // creation hook runs when the whole tree is built; otherwise at once.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object first, then its children depth-first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Creates a child object (inactive-aware, same scene).
  GameObject* CreateChild(std::string name);
  GameObject* Find(std::string_view path) const {
    auto* t = transform_.Find(path);
    return t ? t->gameObject() : nullptr;
  }

  bool destroyed() const { return destroyed_; }
  LifeToken lifeToken() const { return life_; }
  int id() const { return id_; }

private:
  friend class World;
  friend class Component;
  friend class Transform;
  void AttachComponent(std::unique_ptr<Component> c,
                       std::unique_ptr<Component> (*cloner)(const Component&));
  bool RefreshActive() const;
  // Any change of an active flag or a parent anywhere in the world makes
  // every cached active-in-hierarchy flag of that world stale; each is worked
  // out again when next read.
  void HierarchyChanged() { ++*hierarchyEpoch_; }

  World* world_;
  uint64_t* hierarchyEpoch_;  // the world's count of hierarchy changes
  Scene* scene_ = nullptr;
  std::string name_;
  Transform transform_{this};
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool destroyQueued_ = false;
  mutable bool activeCached_ = false;
  mutable uint64_t activeEpoch_ = 0;
  // Every component of the object is known to have no per-frame (late)
  // hook of its own: the frame passes it by. Cleared when one is added.
  bool quietUpdate_ = false, quietLateUpdate_ = false;
  int id_ = 0;
  std::shared_ptr<const int> life_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Base of every behaviour. Hooks are called by the World in frame order.
class Component {
public:
  Component() = default;
  // Copies carry the subclass's fields but none of the engine's bookkeeping.
  Component(const Component&) {}
  Component& operator=(const Component&) { return *this; }
  virtual ~Component() = default;

  GameObject* gameObject() const { return object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  const std::string& name() const { return object_->name(); }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && object_ && !destroyed_ && object_->activeInHierarchy(); }
  bool destroyed() const { return destroyed_; }
  LifeToken lifeToken() const { return life_; }

  template <class T>
  T* GetComponent() const { return object_->GetComponent<T>(); }

  // Starts a frame task owned by this component: it runs at once up to its
  // first wait and ends when this component or its object is destroyed.
  void StartTask(Task task);
  void StopAllTasks();

  // Full type name with '.' separators ("Kavuri.Pondra.GameManager").
  std::string TypeName() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base hooks do nothing and note so: the world calls them no more.
  virtual void Update() { noUpdate_ = true; }
  virtual void LateUpdate() { noLateUpdate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

private:
  friend class World;
  friend class GameObject;
  GameObject* object_ = nullptr;
  std::shared_ptr<const int> life_;
  std::unique_ptr<Component> (*cloner_)(const Component&) = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool onEnableCalled_ = false;
  bool destroyed_ = false;
  bool noUpdate_ = false, noLateUpdate_ = false;  // the hook is the base's (seen once)
};

// Demangled type name of T with "::" written as ".".
std::string TypeNameOf(const std::type_info& type);
template <class T>
std::string TypeNameOf() { return TypeNameOf(typeid(T)); }

// ---- template definitions ----

namespace detail {
// Whether a component is a T, worked out once per dynamic type: component
// lookups by type run every frame, and a failed dynamic_cast walks the class
// tree comparing type names.
template <class T>
bool IsA(const Component* c) {
  thread_local std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* type = &typeid(*c);
  if (auto it = known.find(type); it != known.end()) return it->second;
  const bool is = dynamic_cast<const T*>(c) != nullptr;
  known.emplace(type, is);
  return is;
}
// The component as a T (which it is).
template <class T>
T* As(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
  else return dynamic_cast<T*>(c);  // an interface beside Component
}
}  // namespace detail

template <class T>
Ref<T>::Ref(T* target) : ptr_(target) {
  if (!target) return;
  life_ = target->lifeToken();
  if constexpr (std::is_base_of_v<Component, T>) base_ = target;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  std::unique_ptr<Component> (*cloner)(const Component&) = nullptr;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& src) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(src));
    };
  }
  AttachComponent(std::move(c), cloner);
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_ && detail::IsA<T>(c.get())) return detail::As<T>(c.get());
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed_ && detail::IsA<T>(c.get())) out.push_back(detail::As<T>(c.get()));
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* child : transform_.children())
    if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (auto* child : transform_.children())
    for (auto* t : child->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
