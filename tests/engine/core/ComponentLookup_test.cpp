// Lookups of components by type: a derived component answers for its base
// and for an interface beside Component, an unrelated type finds nothing,
// and the answers stay right when asked again (they are remembered per type).
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Startable {
  virtual ~Startable() = default;
  virtual int Id() const = 0;
};
struct Base : Component {};
struct Derived : Base, Startable {
  int Id() const override { return 7; }
};
struct Other : Component {};

TEST(ComponentLookup, BasesAndInterfacesFindTheDerivedComponentEveryTime) {
  testing_support::TestWorld tw({.useDataDir = false});
  GameObject* o = tw.world().CreateObject("o");
  Other* other = o->AddComponent<Other>();
  Derived* derived = o->AddComponent<Derived>();
  for (int ask = 0; ask < 3; ++ask) {
    EXPECT_EQ(o->GetComponent<Derived>(), derived);
    EXPECT_EQ(o->GetComponent<Base>(), static_cast<Base*>(derived));
    EXPECT_EQ(o->GetComponent<Startable>(), static_cast<Startable*>(derived));
    EXPECT_EQ(o->GetComponent<Other>(), other);
    EXPECT_EQ(o->GetComponents<Component>().size(), 2u);
  }
  EXPECT_EQ(o->GetComponent<Startable>()->Id(), 7);
  GameObject* plain = tw.world().CreateObject("plain");
  plain->AddComponent<Other>();
  EXPECT_EQ(plain->GetComponent<Base>(), nullptr) << "a type learnt as not a Base stays not one";
  EXPECT_EQ(plain->GetComponent<Startable>(), nullptr);
}

}  // namespace
