// A thread of its own that runs posted jobs in order. Stopping (or destroying)
// it finishes the job in progress, drops the ones still queued and joins the
// thread; jobs posted after that are dropped.
#pragma once
#include <condition_variable>
#include <functional>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

// A serial job queue on one background thread.
class WorkerThread {
public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // False when the worker has stopped (the job is dropped).
  bool Post(std::function<void()> job);
  // Not from one of its own jobs.
  void Stop();

private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
