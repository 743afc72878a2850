// The cached active-in-hierarchy flag always equals the walk up the parents,
// whatever sequence of activations, re-parenting, copying and destruction
// came before.
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <random>

using namespace engine;

namespace {

// The slow but plain answer that the cached flag is compared with. The walk starts at the object
// itself, so its own flag counts along with those of its ancestors, and a destroyed object is
// inactive whatever the flags say.
bool WalkUp(const GameObject& o) {
  if (o.destroyed()) return false;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

TEST(ActiveInHierarchy, FollowsActivationAndReparentingOfAncestors) {
  testing_support::TestWorld tw({.useDataDir = false});
  World& w = tw.world();
  GameObject* a = w.CreateObject("A");
  GameObject* b = a->CreateChild("B");
  GameObject* c = b->CreateChild("C");
  GameObject* d = w.CreateObject("D");
  EXPECT_TRUE(c->activeInHierarchy());
  a->SetActive(false);
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_FALSE(c->activeInHierarchy());
  // C's own flag was on all along and A alone held it back, so the move has to refresh the cached
  // value without any call to SetActive.
  c->transform().SetParent(&d->transform());
  EXPECT_TRUE(c->activeInHierarchy()) << "moved under an active parent";
  d->SetActive(false);
  EXPECT_FALSE(c->activeInHierarchy());
  GameObject* e = d->CreateChild("E");
  EXPECT_FALSE(e->activeInHierarchy()) << "born under an inactive parent";
  GameObject* copy = w.Clone(*a);
  EXPECT_FALSE(copy->activeInHierarchy()) << "a copy keeps the original's own flag";
  // C has moved away, so child 0 is the copy of B. Its own flag is on, and it is inactive because
  // of the copied parent.
  EXPECT_FALSE(copy->transform().GetChild(0)->gameObject()->activeInHierarchy());
  d->SetActive(true);
  EXPECT_TRUE(e->activeInHierarchy());
  w.DestroyImmediate(d);
  EXPECT_FALSE(e->activeInHierarchy()) << "destroyed";
}

TEST(ActiveInHierarchy, AgreesWithTheWalkAfterEveryRandomChange) {
  testing_support::TestWorld tw({.useDataDir = false});
  World& w = tw.world();
  std::vector<GameObject*> objects;
  for (int i = 0; i < 24; ++i) {
    // Every fourth object is a root. The others hang below object i / 2, which is smaller than i
    // for them and so already exists: 5 goes under 2, and 7 under 3.
    Transform* parent = i % 4 == 0 ? nullptr : &objects[size_t(i / 2)]->transform();
    objects.push_back(w.CreateObject(std::to_string(i), parent));
  }
  // The seed is fixed and the generator's output is laid down by the standard, so a step number in
  // a failure leads back to the same state on the next run.
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    GameObject* o = objects[random() % objects.size()];
    switch (random() % 3) {
      case 0: o->SetActive(!o->activeSelf()); break;
      case 1: o->transform().SetParent(&objects[random() % objects.size()]->transform()); break;  // cycles refused
      case 2: o->transform().SetParent(nullptr); break;
    }
    // All 24 objects are checked after each step, because a change to one object can alter the
    // flag of everything below it.
    for (GameObject* x : objects) ASSERT_EQ(x->activeInHierarchy(), WalkUp(*x)) << "step " << step << ", " << x->name();
  }
}

}  // namespace
