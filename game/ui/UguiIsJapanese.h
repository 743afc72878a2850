// The game's language decision for its UI: whether the system language is
// Japanese.
#pragma once

namespace engine {
class World;
}

namespace Kavuri::Pondra {

// The answer of this world's game manager, or the device's language in a
// world without one.
bool UguiIsJapanese(engine::World& world);

}  // namespace Kavuri::Pondra
