// Transform hierarchy, GameObject activation and component attachment.
#include "engine/core/Object.h"

#include "engine/core/World.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

// ---------------------------------------------------------------- Transform

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // The current parent or the transform itself is ignored, so setting the same parent again leaves
  // the sibling order alone.
  if (parent == parent_ || parent == this) return;
  // Walks from the new parent up to its root. Meeting this transform on the way means the new
  // parent lies below it, and the call then changes nothing.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Vec3 worldPos{};
  Quat worldRot{};
  Vec3 worldScale{};
  // The world values are read while the old parent still applies; they are turned into local ones
  // once the new parent is set.
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  // Read before parent_ changes, since World is told below what the state was before the move.
  bool wasActive = owner_->activeInHierarchy();
  World& world = owner_->world();
  if (parent_) {
    std::erase(parent_->children_, this);
  } else {
    world.DetachFromScene(owner_);
  }
  parent_ = parent;
  // Must follow the new parent_: an active flag cached before it would still describe the old
  // ancestors.
  owner_->HierarchyChanged();
  if (parent_) {
    parent_->children_.push_back(this);
    // The subtree follows the parent's scene.
    Scene* scene = parent_->owner_->scene_;
    // Walks the subtree with an explicit stack, so a deep hierarchy costs no call depth.
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->owner_->scene_ = scene;
      for (auto* c : t->children_) stack.push_back(c);
    }
  } else {
    world.AttachToScene(owner_, owner_->scene_);
  }
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Divides out the new parent's scale per axis: world 2 under a parent of 4 gives local 0.5.
    // Where the parent's scale is 0 the world scale is taken as it is, which avoids dividing by
    // zero.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    localScale = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                  ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  world.OnActivationChanged(owner_, wasActive);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto& c = parent_->children_;
    return int(std::find(c.begin(), c.end(), this) - c.begin());
  }
  if (auto* scene = owner_->scene_) {
    auto& r = scene->roots_;
    return int(std::find(r.begin(), r.end(), owner_) - r.begin());
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  // The index counts positions after the item is taken out: moving A to 1 in A, B, C leaves B, C
  // and then gives B, A, C. Clamping to the shortened size makes too large an index mean last.
  auto move = [&](auto& vec, auto item) {
    auto it = std::find(vec.begin(), vec.end(), item);
    if (it == vec.end()) return;
    vec.erase(it);
    index = std::clamp(index, 0, int(vec.size()));
    vec.insert(vec.begin() + index, item);
  };
  if (parent_) move(parent_->children_, this);
  else if (owner_->scene_) move(owner_->scene_->roots_, owner_);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes the first living child with the right name at each level and never backtracks: with two
// children "A", only the first is searched for "A/B". An empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : current->children_)
      if (!c->owner_->destroyed() && c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 m = Mat4::TRS(localPosition, localRotation, localScale);
  // Each ancestor multiplies from the left, so a point passes through the nearest transform first
  // and the root's last.
  for (const Transform* p = parent_; p; p = p->parent_)
    m = Mat4::TRS(p->localPosition, p->localRotation, p->localScale) * m;
  return m;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition;
  // Only the parent's matrix is needed, as a transform's own rotation and scale do not move its
  // origin.
  return parent_->localToWorldMatrix().MultiplyPoint(localPosition);
}

void Transform::SetPosition(Vec3 world) {
  localPosition = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(world) : world;
}

Quat Transform::rotation() const {
  Quat q = localRotation;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation * q;
  return q;
}

void Transform::SetRotation(Quat world) {
  localRotation = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world;
}

// A per-axis product that leaves rotation out: scales 2 and 3 on x give 6, however the parents are
// turned.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale);
  return s;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
  Vec3 dir = worldTarget - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays.
  if (dir.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(dir, up));
}

// --------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name)
    : world_(&world), hierarchyEpoch_(&world.hierarchyEpoch_), name_(std::move(name)),
      life_(std::make_shared<const int>(0)) {}

GameObject::~GameObject() = default;

bool GameObject::RefreshActive() const {
  // The parent's own flag, whether or not it is being destroyed: a subtree
  // is destroyed as a whole.
  bool active = activeSelf_;
  if (active && transform_.parent_) {
    const GameObject* p = transform_.parent_->owner_;
    // Recursion climbs only to the first ancestor whose cache is current; an object that is itself
    // inactive asks no parent.
    active = p->activeEpoch_ == *hierarchyEpoch_ ? p->activeCached_ : p->RefreshActive();
  }
  activeCached_ = active;
  activeEpoch_ = *hierarchyEpoch_;
  return active;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  HierarchyChanged();
  world_->OnActivationChanged(this, wasActive);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c,
                                 std::unique_ptr<Component> (*cloner)(const Component&)) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->life_ = std::make_shared<const int>(0);
  raw->cloner_ = cloner;
  components_.push_back(std::move(c));
  // The new component may have per-frame hooks, so the object can no longer be passed by.
  quietUpdate_ = quietLateUpdate_ = false;
  world_->AwakeComponent(raw);
}

GameObject* GameObject::CreateChild(std::string name) { return world_->CreateObject(std::move(name), &transform_); }

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  // Before attachment only the flag is kept, as there is no world to tell yet.
  if (!object_) return;
  if (enabled) object_->world().EnableComponent(this);
  else object_->world().DisableComponent(this);
}

void Component::StartTask(Task task) { world().StartTask(this, std::move(task)); }
void Component::StopAllTasks() { world().StopTasks(this); }

std::string Component::TypeName() const { return TypeNameOf(typeid(*this)); }

std::string TypeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails, the compiler's own spelling serves as the name.
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    // Only a double colon becomes a dot, "a::b" giving "a.b"; a single one is copied.
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace engine
