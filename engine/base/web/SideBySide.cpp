// RunSideBySide in the browser, which has no threads: in order, on the
// caller's thread.
#include "engine/base/SideBySide.h"

namespace engine {

void RunSideBySide(std::vector<std::function<void()>> jobs) {
  for (auto& job : jobs) job();
}

}  // namespace engine
