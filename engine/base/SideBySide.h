// Independent jobs run side by side where the platform has threads (the
// desktop: a thread each), one after the other, in order, where it has none
// (the browser). Either way every job has run when the call returns.
#pragma once
#include <functional>
#include <vector>

namespace engine {

void RunSideBySide(std::vector<std::function<void()>> jobs);

}  // namespace engine
