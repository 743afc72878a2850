// The text cache's frame count and sweep for check pages built before the
// browser has a text cache of its own (the same sweep as the desktop's; no
// text is drawn on these pages). web/CMakeLists.txt leaves it out once the
// engine's text cache is in the browser build.
#if defined(__EMSCRIPTEN__)
#include "engine/render/TextCache.h"

namespace engine {

void TextCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  std::erase_if(entries_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > kKeepFrames; });
}

}  // namespace engine
#endif
