// Frame tasks: C++20 coroutines owned by a component and resumed by the main
// loop. Inside a task:
//   co_await NextFrame{};            // resumes in the next frame
//   co_await EndOfFrame{};           // after this frame has rendered
//   co_await WaitSeconds{0.5};       // game time (scaled, stops while paused)
//   co_await WaitRealSeconds{1.0};   // real time
//   co_await WaitUntil{[&] { return ready; }};
//   co_await someAsyncOperation;     // std::shared_ptr<AsyncOperation>: scene load, HTTP
//   co_await OtherTask();            // runs a sub-task inline, resumes when it ends
// A task started with Component::StartTask runs at once up to its first wait.
#pragma once
#include "engine/base/Portability.h"
#include <type_traits>
#include <utility>
#include <vector>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class World;

// Something that completes later: a scene load or unload, an HTTP request.
class AsyncOperation {
public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.0f : progress_; }
  // Completion callbacks run on the main thread when the operation finishes
  // (at once when it already has).
  void OnCompleted(std::function<void()> callback);
  void MarkDone();  // main thread only

protected:
  float progress_ = 0;

private:
  bool done_ = false;
  std::vector<std::function<void()>> callbacks_;
};

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds { double seconds; };
struct WaitRealSeconds { double seconds; };
struct WaitUntil { std::function<bool()> predicate; };

namespace detail {
enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, Operation };
}  // namespace detail

class [[nodiscard]] Task {
public:
  struct promise_type;

  Task() = default;
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Task() {
    if (handle_) handle_.destroy();
  }
  bool done() const { return !handle_ || handle_.done(); }

private:
  friend class World;
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

struct Task::promise_type {
  void* state = nullptr;                 // the scheduler's record of the root task, shared by sub-tasks
  std::coroutine_handle<> continuation;  // parent to resume when done
  std::exception_ptr error;

  Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
      if (auto c = h.promise().continuation) return c;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  // Registers the wait with the scheduler (World.cpp).
  struct WaitAwaiter {
    promise_type* promise = nullptr;
    detail::WaitKind kind = detail::WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const noexcept {
      return kind == detail::WaitKind::Operation && (!operation || operation->isDone());
    }
    void await_suspend(std::coroutine_handle<promise_type> h);
    void await_resume() const noexcept {}
  };
  WaitAwaiter Wait(detail::WaitKind kind, double seconds = 0) {
    WaitAwaiter a;
    a.promise = this;
    a.kind = kind;
    a.seconds = seconds;
    return a;
  }
  WaitAwaiter await_transform(NextFrame) { return Wait(detail::WaitKind::NextFrame); }
  WaitAwaiter await_transform(EndOfFrame) { return Wait(detail::WaitKind::EndOfFrame); }
  WaitAwaiter await_transform(WaitSeconds w) { return Wait(detail::WaitKind::GameTime, w.seconds); }
  WaitAwaiter await_transform(WaitRealSeconds w) { return Wait(detail::WaitKind::RealTime, w.seconds); }
  WaitAwaiter await_transform(WaitUntil w) {
    auto a = Wait(detail::WaitKind::Until);
    a.predicate = std::move(w.predicate);
    return a;
  }
  template <class Op>
    requires std::is_base_of_v<AsyncOperation, Op>
  WaitAwaiter await_transform(std::shared_ptr<Op> op) {
    auto a = Wait(detail::WaitKind::Operation);
    a.operation = std::move(op);
    return a;
  }

  // Runs a sub-task inline; the parent resumes when it ends.
  struct SubTaskAwaiter {
    Task task;
    bool await_ready() const noexcept { return !task.handle_ || task.handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
      auto& p = task.handle_.promise();
      p.state = parent.promise().state;
      p.continuation = parent;
      return task.handle_;
    }
    void await_resume() {
      if (task.handle_ && task.handle_.promise().error) std::rethrow_exception(task.handle_.promise().error);
    }
  };
  SubTaskAwaiter await_transform(Task&& sub) { return SubTaskAwaiter{std::move(sub)}; }
};

}  // namespace engine
