// The platform check's drawing: known draw lists drawn with the page's
// WebGL renderer and read back, batching counted, a picture too large for
// the context, GPU copies swept, the context taken away and given back, and
// the time a matching-scene-like list takes to draw.
#pragma once

namespace engine {
class World;
class WebGlRenderer;
}  // namespace engine

namespace web_check {

// Puts the render check on an object of its own in `world`; it reports
// through the trace ("web_render" lines). Without a renderer it reports
// only that there is none.
void StartRenderCheck(engine::World& world, engine::WebGlRenderer* renderer);

}  // namespace web_check
