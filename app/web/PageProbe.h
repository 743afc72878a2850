// What the page's script may ask the running game: where the things a
// finger can press are now, in CSS pixels of the page, so that a test in a
// real browser plays the game with real touches. Answers are JSON:
//   {"time": real seconds of the game's clock, "frame": frames stepped,
//    "scenes": [...], "buttons": [{"name", "x", "y"}], "ad": {"shown", "close"},
//    "matching": {"clearing", "items": [{"type", "x", "y", "target": {"x", "y"}}]},
//    "cars": [{"x", "y"}]}
// listing only what a press would reach. Browser build only.
#pragma once
#include "engine/backends/PageFit.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

namespace pondra_app {

nlohmann::json ProbePage(engine::World& world, const engine::PageFit& fit);

}  // namespace pondra_app
