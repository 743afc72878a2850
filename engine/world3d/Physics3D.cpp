// Contact detection between all pairs of enabled 3D colliders each frame.
#include "engine/world3d/Physics3D.h"

#include "engine/world3d/Collider3D.h"
#include "engine/world3d/World3DRegistry.h"

#include <algorithm>

namespace engine {
namespace {

// One object, or one inside the other: parts of one body never collide.
bool SameBody(const GameObject* a, const GameObject* b) {
  // Each walk starts at the object itself, so one object counts as its own body. Two children of
  // the same parent are not on each other's way up, so they can collide.
  for (const Transform* t = &a->transform(); t; t = t->parent())
    if (t->gameObject() == b) return true;
  for (const Transform* t = &b->transform(); t; t = t->parent())
    if (t->gameObject() == a) return true;
  return false;
}

// Calls every enabled handler on the object; each is checked just before its call.
void Notify(const Ref<Collider3D>& self, const Ref<Collider3D>& other, const Collision3D& collision, bool enter) {
  if (!self || !other) return;
  GameObject* object = self->gameObject();
  if (!object->activeInHierarchy()) return;
  std::vector<std::pair<Ref<Component>, ICollisionHandler3D*>> handlers;
  // The handlers are gathered before any is called, so a handler that adds or removes components
  // does not disturb this loop.
  for (auto& c : object->components())
    if (auto* h = dynamic_cast<ICollisionHandler3D*>(c.get()); h && c->isActiveAndEnabled())
      handlers.emplace_back(Ref<Component>(c.get()), h);
  for (auto& [owner, h] : handlers) {
    if (!owner || !owner->isActiveAndEnabled() || !other) continue;
    if (enter) h->OnCollisionEnter(collision);
    else h->OnCollisionExit(collision);
  }
}

Collision3D Seen(Collider3D* other, ContactPoint3D contact) {
  Collision3D c;
  c.collider = other;
  c.gameObject = other->gameObject();
  c.contacts.push_back(contact);
  return c;
}

}  // namespace

Physics3D& Physics3D::Of(World& world) {
  if (auto* p = world.Get<Physics3D>()) return *p;
  auto& p = world.Emplace<Physics3D>();
  world.AddSystem(FramePhase::Physics, &p);
  return p;
}

void Physics3D::Run(World& world, FramePhase) {
  const std::vector<Collider3D*> colliders = World3DRegistry::Of(world).colliders;
  // With contacts left from the last frame the work goes on even for fewer than two colliders,
  // since those contacts may have to be ended.
  if (colliders.size() < 2 && contacts_.empty()) return;

  std::vector<WorldBox> boxes;
  boxes.reserve(colliders.size());
  // One box per collider, worked out before the pair loop: 10 colliders need 10 boxes for their 45
  // pairs.
  for (auto* c : colliders) boxes.push_back(c->worldBox());
  struct Found {
    Contact pair;
    ContactPoint3D contact;  // seen from a
  };
  std::vector<Found> now;
  for (size_t i = 0; i < colliders.size(); ++i)
    for (size_t j = i + 1; j < colliders.size(); ++j) {
      if (SameBody(colliders[i]->gameObject(), colliders[j]->gameObject())) continue;
      ContactPoint3D contact;
      if (BoxesOverlap(boxes[i], boxes[j], &contact))
        now.push_back({{Ref<Collider3D>(colliders[i]), Ref<Collider3D>(colliders[j])}, contact});
    }

  auto same = [](const Contact& x, const Contact& y) {
    // A pair matches in either order, because the two colliders may stand the other way round in
    // the list from one frame to the next.
    return (x.a.get() == y.a.get() && x.b.get() == y.b.get()) || (x.a.get() == y.b.get() && x.b.get() == y.a.get());
  };
  std::vector<Found> started;
  std::vector<Contact> ended;
  for (auto& f : now)
    if (std::none_of(contacts_.begin(), contacts_.end(), [&](const Contact& o) { return o.a && o.b && same(f.pair, o); }))
      started.push_back(f);
  // A contact with a collider that no longer exists is dropped without an exit call.
  for (auto& o : contacts_)
    if (o.a && o.b && std::none_of(now.begin(), now.end(), [&](const Found& f) { return same(f.pair, o); }))
      ended.push_back(o);
  // The new contacts are stored before any handler runs, so a handler that asks for the contact
  // count gets this frame's. The calls below go through local lists, ends first and then starts.
  contacts_.clear();
  for (auto& f : now) contacts_.push_back(f.pair);

  for (auto& c : ended) {
    Notify(c.a, c.b, Seen(c.b.get(), {}), false);
    Notify(c.b, c.a, Seen(c.a.get(), {}), false);
  }
  for (auto& f : started) {
    ContactPoint3D forB = f.contact;
    // The contact was measured from a, so b gets the opposite normal: (0, 1, 0) becomes (0, -1,
    // 0).
    forB.normal = -forB.normal;
    if (f.pair.a && f.pair.b) Notify(f.pair.a, f.pair.b, Seen(f.pair.b.get(), f.contact), true);
    // Tested again because a handler called just above may have destroyed either collider.
    if (f.pair.a && f.pair.b) Notify(f.pair.b, f.pair.a, Seen(f.pair.a.get(), forB), true);
  }
}

bool Physics3D::Raycast(World& world, Vec3 origin, Vec3 direction, RaycastHit3D& hit, float maxDistance) const {
  bool found = false;
  for (Collider3D* c : World3DRegistry::Of(world).colliders) {
    auto t = c->Raycast(origin, direction);
    // For hits at 7, 4 and 4 the first 4 replaces the 7 and the second is skipped, so on a tie the
    // earlier collider in the list stays. Without a hit, `hit` is left untouched.
    if (!t || *t > maxDistance || (found && *t >= hit.distance)) continue;
    found = true;
    hit.collider = c;
    hit.distance = *t;
    hit.point = origin + direction * *t;
  }
  return found;
}

}  // namespace engine
