// The service templates: each root is named as its template and carries the
// component of that name, which keeps its object across scene changes.
#include "game/services/ServiceTemplates.h"

#include "game/services/FirebaseAnalyticsUtility.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/services/KavuriAccessLogger.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

template <class T>
void ExpectTemplate(engine::World& world, const char* name) {
  engine::GameObject* root = world.Instantiate(name);
  ASSERT_NE(root, nullptr) << name;
  EXPECT_EQ(root->name(), name);
  EXPECT_NE(root->GetComponent<T>(), nullptr) << name;
  EXPECT_EQ(root->scene(), world.persistentScene()) << name;
  EXPECT_EQ(world.Find(name), root);
}

TEST(ServiceTemplates, EachRootCarriesTheComponentOfItsName) {
  testing_support::TestWorld tw;
  tw->settings().Set("remote_config.url", "file:///nonexistent/remote_config.json");
  Kavuri::Pondra::RegisterServiceTemplates(tw.world());
  ExpectTemplate<Kavuri::Helper::Firebase::FirebaseAnalyticsUtility>(tw.world(), "FirebaseAnalyticsUtility");
  ExpectTemplate<Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables>(tw.world(), "FirebaseRemoteConfigVariables");
  ExpectTemplate<Kavuri::Helper::KavuriAccessLogger::KavuriAccessLogger>(tw.world(), "KavuriAccessLogger");
}

}  // namespace
