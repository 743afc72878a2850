// WorkerThread in the browser build, which has no threads: posted jobs run
// on the caller's thread at once, in the order given (a job posted from a
// job runs after it, not inside it). Stopping drops what is still queued.
#include "engine/net/WorkerThread.h"

namespace engine {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Post(std::function<void()> job) {
  if (stop_) return false;
  jobs_.push_back(std::move(job));
  // A job posted while another runs waits for the loop below (already on the stack).
  if (jobs_.size() > 1) return true;
  Run();
  return true;
}

void WorkerThread::Stop() {
  stop_ = true;
  jobs_.clear();
}

void WorkerThread::Run() {
  while (!stop_ && !jobs_.empty()) {
    std::function<void()> job = std::move(jobs_.front());
    job();
    if (!jobs_.empty()) jobs_.pop_front();
  }
}

}  // namespace engine
