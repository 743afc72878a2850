#include "engine/base/MainThread.h"

namespace engine {

void MainThreadContext::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
}

int MainThreadContext::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& w : batch) w();
  return int(batch.size());
}

bool MainThreadContext::Empty() const {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

}  // namespace engine
