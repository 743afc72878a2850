// The platform check's pictures and text: the game's SVG files preloaded and
// drawn by the browser at the sizes the desktop gives them, deferred
// textures, failures as warnings, and labels through the text cache in the
// page's bundled fonts. Reported as "web_pictures" trace lines.
#pragma once
#include "engine/core/Task.h"

namespace engine {
class World;
}

namespace web_check {

// Preloads every picture under /assets (the page's data), then checks.
engine::Task PictureCheck(engine::World& w);

}  // namespace web_check
