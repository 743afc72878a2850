// ServiceTask: state under a mutex; continuations run outside it.
#include "engine/sdk/ServiceTask.h"

#include "engine/base/MainThread.h"

namespace engine {

std::shared_ptr<ServiceTask> ServiceTask::Completed() {
  auto task = Create();
  task->Complete();
  return task;
}

ServiceTask::State ServiceTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string ServiceTask::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void ServiceTask::ContinueWith(Continuation continuation) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Running) {
      continuations_.push_back(std::move(continuation));
      return;
    }
  }
  continuation(*this);
}

void ServiceTask::ContinueWithOnMainThread(MainThreadContext& context, Continuation continuation) {
  // The task is kept alive by the posted work, not by its own continuation
  // list, so an abandoned task holds no cycle.
  ContinueWith([&context, continuation = std::move(continuation)](const ServiceTask& task) {
    context.Post([self = task.shared_from_this(), continuation] { continuation(*self); });
  });
}

void ServiceTask::End(State state, std::string error) {
  std::vector<Continuation> run;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Running) return;
    state_ = state;
    error_ = std::move(error);
    run.swap(continuations_);
  }
  for (auto& c : run) c(*this);
}

}  // namespace engine
