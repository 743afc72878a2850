// Trigger contact detection: all pairs of enabled colliders each frame.
#include "engine/world2d/Physics2D.h"

#include "engine/world2d/Collider2D.h"
#include "engine/input/Handlers.h"
#include "engine/world2d/World2DRegistry.h"

#include <algorithm>

namespace engine {
namespace {

// Tells self's handlers about other. The inner check repeats because an earlier handler in the
// same round may have destroyed other.
void Notify(const Ref<Collider2D>& self, const Ref<Collider2D>& other, bool enter) {
  if (!self || !other) return;
  ExecuteOn<ITriggerHandler2D>(self->gameObject(), [&](ITriggerHandler2D& h) {
    if (!other) return;
    if (enter) h.OnTriggerEnter2D(*other);
    else h.OnTriggerExit2D(*other);
  });
}

}  // namespace

Physics2D& Physics2D::Of(World& world) {
  if (auto* p = world.Get<Physics2D>()) return *p;
  auto& p = world.Emplace<Physics2D>();
  // Reached only when the system is first made, so it is registered once per world.
  world.AddSystem(FramePhase::Physics, &p);
  return p;
}

void Physics2D::Run(World& world, FramePhase) {
  const std::vector<Collider2D*> colliders = World2DRegistry::Of(world).colliders2D;
  // With no colliders left but contacts still stored, the run goes on so that those contacts can
  // end.
  if (colliders.empty() && contacts_.empty()) return;

  std::vector<WorldShape2D> shapes;
  shapes.reserve(colliders.size());
  // Each shape is computed once here rather than once per pair.
  for (auto* c : colliders) shapes.push_back(c->worldShape());
  std::vector<Contact> now;
  for (size_t i = 0; i < colliders.size(); ++i)
    for (size_t j = i + 1; j < colliders.size(); ++j) {
      if (!colliders[i]->isTrigger && !colliders[j]->isTrigger) continue;
      if (shapes[i].Overlaps(shapes[j])) now.push_back({Ref<Collider2D>(colliders[i]), Ref<Collider2D>(colliders[j])});
    }

  // A pair matches in either order, since re-enabling a collider can change its place in the list.
  auto same = [](const Contact& x, const Contact& y) {
    return (x.a.get() == y.a.get() && x.b.get() == y.b.get()) || (x.a.get() == y.b.get() && x.b.get() == y.a.get());
  };
  std::vector<Contact> started, ended;
  for (auto& c : now)
    if (std::none_of(contacts_.begin(), contacts_.end(), [&](const Contact& o) { return o.a && o.b && same(c, o); }))
      started.push_back(c);
  // A contact that lost a collider to destruction is dropped without an exit call.
  for (auto& o : contacts_)
    if (o.a && o.b && std::none_of(now.begin(), now.end(), [&](const Contact& c) { return same(c, o); }))
      ended.push_back(o);
  // Stored before any handler runs; started and ended hold their own copies of the contacts.
  contacts_ = std::move(now);

  // Exits go out before enters, so a collider moving from one trigger to another leaves the first
  // before it enters the second.
  for (auto& c : ended) {
    Notify(c.a, c.b, false);
    Notify(c.b, c.a, false);
  }
  for (auto& c : started) {
    Notify(c.a, c.b, true);
    Notify(c.b, c.a, true);
  }
}

// Tests the current shapes, not the contacts of the last run, and returns hits in registry order.
std::vector<Collider2D*> Physics2D::OverlapPointAll(World& world, Vec2 point) const {
  std::vector<Collider2D*> out;
  for (auto* c : World2DRegistry::Of(world).colliders2D)
    if (c->OverlapPoint(point)) out.push_back(c);
  return out;
}

}  // namespace engine
