// The game's vehicles: ids "1" to "22", each with its figure, its silhouette
// in the matching round and its car in the driving scene.
#pragma once

namespace Kavuri::Pondra {

inline constexpr int kVehicleCount = 22;

}  // namespace Kavuri::Pondra
