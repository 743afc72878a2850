// WorkerThread: a condition variable over a job queue.
#include "engine/net/WorkerThread.h"

#include "engine/core/World.h"

namespace engine {

// The jobs' log lines belong to the world the worker was made for.
WorkerThread::WorkerThread() {
  thread_ = std::thread([this, owner = World::Current()] {
    World::BindThisThread(owner);
    Run();
  });
}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace engine
