// Builders of the service templates.
#include "game/services/ServiceTemplates.h"

#include "engine/core/World.h"
#include "game/services/FirebaseAnalyticsUtility.h"
#include "game/services/FirebaseRemoteConfigVariables.h"
#include "game/services/KavuriAccessLogger.h"

namespace Kavuri::Pondra {
namespace {

template <class T>
void RegisterOne(engine::World& world, const char* name) {
  // The builder keeps the bare name pointer and uses it whenever an object is made later, so the
  // name must live as long as the template. String literals do.
  world.RegisterTemplate(name, [name](engine::World&, engine::GameObject& root) {
    root.SetName(name);
    root.AddComponent<T>();
  });
}

}  // namespace

void RegisterServiceTemplates(engine::World& world) {
  // These names must match the ones RuntimeInitializer passes to Instantiate, letter for letter.
  RegisterOne<Kavuri::Helper::Firebase::FirebaseAnalyticsUtility>(world, "FirebaseAnalyticsUtility");
  RegisterOne<Kavuri::Helper::Firebase::FirebaseRemoteConfigVariables>(world, "FirebaseRemoteConfigVariables");
  RegisterOne<Kavuri::Helper::KavuriAccessLogger::KavuriAccessLogger>(world, "KavuriAccessLogger");
}

}  // namespace Kavuri::Pondra
