// The two roads of the driving scene and the overview camera's framing. The
// first road is a figure of eight whose crossing is a bridge; the second is a
// loop that runs against the first one's lower bend, so cars meet there. The
// control points are laid out so that the cars' start distances along the
// roads land on the places where they drop.
#pragma once
#include "engine/base/Math.h"

#include <vector>

namespace Kavuri::Pondra::driving_tracks {

// Control points of road 0 or 1, their arc length counted from where it must be.
std::vector<engine::Vec3> TrackPoints(int track);

constexpr float kOverviewPitch = 55;               // degrees below the horizon
constexpr engine::Vec3 kOverviewCentre{-0.3f, 0, -0.2f};
constexpr float kOverviewOrthographicSize = 11.5f;  // for a 9 : 16 screen
constexpr float kMarkerWorldUnits = 2.6f;           // the markers' width on the overview
// The deck of the bridge carries its road at 1.333 on a 0.12 thick slab:
// every vehicle is kept lower than this so that it fits under it.
constexpr float kTallestVehicle = 1.05f;
// The chase camera's place from its car: right, up, ahead (in the car's heading).
constexpr engine::Vec3 kChaseOffset{2.1f, 2.0f, -3.3f};

}  // namespace Kavuri::Pondra::driving_tracks
