// RunSideBySide on the desktop: a thread for each job but the first, which
// runs on the caller's.
#include "engine/base/SideBySide.h"

#include <thread>

namespace engine {

void RunSideBySide(std::vector<std::function<void()>> jobs) {
  if (jobs.empty()) return;
  std::vector<std::jthread> threads;
  threads.reserve(jobs.size() - 1);
  for (size_t i = 1; i < jobs.size(); ++i) threads.emplace_back(std::move(jobs[i]));
  jobs[0]();
}

}  // namespace engine
