// Main-thread context: foreign threads (ad network events, HTTP completions,
// remote-configuration fetches) hand work to the main loop, which drains it
// once per frame, before input.
//
// Two ways in:
//  - Post: plain work with no ordering needs; it runs in the next drain.
//  - Operations: an asynchronous operation (an HTTP request, a service call,
//    an ad load) begins on the main thread with BeginOperation and ends with
//    PendingOperation::Complete from whatever thread did the work. With a
//    simulated clock (headless runs) the completion runs in the drain of the
//    first frame whose clock reads at least start + latency, in order of due
//    time (ties: start order); when the real work is late the drain blocks
//    until it has completed, so the frame never depends on the machine's
//    speed. With the real clock (windowed runs) a completion runs in the first
//    drain after it was posted, and nothing ever waits.
//    A time-out ends the operation at start + time-out with its own handler
//    (headless: in simulated time; a drain blocked on a late operation gives
//    up after the time-out in real seconds and moves the end to that point).
//
// The real work behind an operation must not need the main thread, or a
// blocked drain would wait for itself.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadContext;

// One asynchronous operation between its start and its completion.
class PendingOperation {
public:
  // Hands over the completion (once; from any thread). Dropped when the
  // operation has already ended (timed out or cancelled).
  void Complete(std::function<void()> work);
  // Main thread, before the operation ends: unless its completion has run
  // first, the operation ends at start + seconds by running `onTimeout`;
  // a completion handed over after that is dropped. Seconds <= 0: no limit.
  void SetTimeout(double seconds, std::function<void()> onTimeout);
  // Ends the operation without running anything (its owner is going away).
  void Cancel();

  // The completion has been handed over (it may not have run yet).
  bool completed() const;
  // The completion or the time-out has run, or the operation was cancelled.
  bool ended() const;
  double startTime() const { return start_; }
  double latency() const { return latency_; }

private:
  friend class MainThreadContext;
  struct Shared;
  PendingOperation(std::shared_ptr<Shared> shared, double start, double latency, std::uint64_t order)
      : shared_(std::move(shared)), start_(start), latency_(latency), order_(order) {}

  std::shared_ptr<Shared> shared_;
  const double start_;
  const double latency_;
  const std::uint64_t order_;
  // Guarded by shared_->mutex.
  double timeout_ = 0;
  std::function<void()> work_;
  std::function<void()> onTimeout_;
  bool posted_ = false;
  bool ended_ = false;
  bool realTimeoutPassed_ = false;  // a blocked drain gave up on the real work
  std::uint64_t postOrder_ = 0;
  std::chrono::steady_clock::time_point realStart_;
};

class MainThreadContext {
public:
  // Seconds on the clock that operations are timed by.
  using Clock = std::function<double()>;

  MainThreadContext();
  ~MainThreadContext();
  MainThreadContext(const MainThreadContext&) = delete;
  MainThreadContext& operator=(const MainThreadContext&) = delete;

  // The clock operations are timed by; `simulated` makes their ends fixed by
  // it (headless runs). Without a clock, time stands at 0 and completions run
  // as they arrive.
  void SetClock(Clock clock, bool simulated);
  bool simulated() const { return simulated_; }

  void Post(std::function<void()> work);
  // Main thread: an operation that starts now and is due `latencySeconds`
  // later (headless; windowed runs ignore the latency).
  std::shared_ptr<PendingOperation> BeginOperation(double latencySeconds);

  // Runs everything posted before the call, then the operations that are
  // due (see above); work posted meanwhile waits for the next drain. Returns
  // how many items ran.
  int Drain();
  // Nothing posted and no operation under way.
  bool Empty() const;
  // Operations begun and not yet ended.
  int pendingOperations() const;

private:
  double Now() const { return clock_ ? clock_() : 0.0; }
  int DrainOperationsSimulated(double now);
  int DrainOperationsReal(double now);

  Clock clock_;
  bool simulated_ = false;
  std::shared_ptr<PendingOperation::Shared> shared_;
};

}  // namespace engine
