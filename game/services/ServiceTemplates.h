// Object templates of the persistent services that the start-up hooks make:
// "FirebaseAnalyticsUtility", "FirebaseRemoteConfigVariables" and
// "KavuriAccessLogger", each a root object carrying the component of its name.
#pragma once

namespace engine {
class World;
}

namespace Kavuri::Pondra {

void RegisterServiceTemplates(engine::World& world);

}  // namespace Kavuri::Pondra
