// The outcome of a service call that ends on another thread (a remote
// configuration fetch, a settings change, an activation). Continuations run
// on the thread that ends the task, or on the main thread through
// ContinueWithOnMainThread. Thread-safe.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class MainThreadContext;

// A service call's completion, observed through continuations.
class ServiceTask : public std::enable_shared_from_this<ServiceTask> {
public:
  enum class State { Running, Completed, Faulted, Cancelled };
  using Continuation = std::function<void(const ServiceTask&)>;

  static std::shared_ptr<ServiceTask> Create() { return std::shared_ptr<ServiceTask>(new ServiceTask()); }
  static std::shared_ptr<ServiceTask> Completed();

  State state() const;
  bool IsEnded() const { return state() != State::Running; }
  bool IsCompleted() const { return state() == State::Completed; }
  bool IsFaulted() const { return state() == State::Faulted; }
  bool IsCanceled() const { return state() == State::Cancelled; }
  // Why a faulted task failed.
  std::string error() const;

  // Runs on the thread that ends the task; at once, on the caller's thread,
  // when it has already ended.
  void ContinueWith(Continuation continuation);
  // Posted to `context` when the task ends (already ended: posted at once).
  void ContinueWithOnMainThread(MainThreadContext& context, Continuation continuation);

  // Ending the task (once; later calls are ignored).
  void Complete() { End(State::Completed, {}); }
  void Fault(std::string error) { End(State::Faulted, std::move(error)); }
  void Cancel() { End(State::Cancelled, {}); }

private:
  ServiceTask() = default;
  void End(State state, std::string error);

  mutable std::mutex mutex_;
  State state_ = State::Running;
  std::string error_;
  std::vector<Continuation> continuations_;
};

}  // namespace engine
