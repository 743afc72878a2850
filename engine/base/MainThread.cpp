// MainThreadContext: one mutex over the posted work and the operations under
// way; a condition variable wakes a drain that waits for a late operation.
#include "engine/base/MainThread.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {
// Slack when comparing the clock with a due time, so that three steps of
// 1/60 s count as 0.05 s.
constexpr double kClockSlackSeconds = 1e-7;
}  // namespace

struct PendingOperation::Shared {
  std::mutex mutex;
  std::condition_variable completed;
  std::vector<std::function<void()>> queue;
  std::vector<std::shared_ptr<PendingOperation>> operations;  // begun, not ended
  std::uint64_t nextOrder = 0;
  std::uint64_t nextPostOrder = 0;

  // Called with the mutex held.
  void Forget(const PendingOperation* op) {
    std::erase_if(operations, [op](const auto& o) { return o.get() == op; });
  }
};

// ---------------------------------------------------------------- PendingOperation

void PendingOperation::Complete(std::function<void()> work) {
  {
    std::lock_guard lock(shared_->mutex);
    if (posted_ || ended_) return;
    posted_ = true;
    postOrder_ = shared_->nextPostOrder++;
    work_ = std::move(work);
  }
  shared_->completed.notify_all();
}

void PendingOperation::SetTimeout(double seconds, std::function<void()> onTimeout) {
  std::lock_guard lock(shared_->mutex);
  if (ended_) return;
  timeout_ = seconds > 0 ? seconds : 0;
  onTimeout_ = std::move(onTimeout);
}

void PendingOperation::Cancel() {
  // Dropped outside the lock: the operation itself and what its handlers
  // hold, which goes now rather than with the last reference.
  std::shared_ptr<PendingOperation> self;
  std::function<void()> work, onTimeout;
  {
    std::lock_guard lock(shared_->mutex);
    if (ended_) return;
    ended_ = true;
    work.swap(work_);
    onTimeout.swap(onTimeout_);
    for (auto& o : shared_->operations)
      if (o.get() == this) self = o;
    shared_->Forget(this);
  }
  shared_->completed.notify_all();
}

bool PendingOperation::completed() const {
  std::lock_guard lock(shared_->mutex);
  return posted_;
}

bool PendingOperation::ended() const {
  std::lock_guard lock(shared_->mutex);
  return ended_;
}

// ---------------------------------------------------------------- MainThreadContext

MainThreadContext::MainThreadContext() : shared_(std::make_shared<PendingOperation::Shared>()) {}

MainThreadContext::~MainThreadContext() {
  // Operations still under way end with the context: a late completion
  // finds them ended and is dropped.
  std::vector<std::shared_ptr<PendingOperation>> left;
  {
    std::lock_guard lock(shared_->mutex);
    left.swap(shared_->operations);
    for (auto& op : left) op->ended_ = true;
  }
}

void MainThreadContext::SetClock(Clock clock, bool simulated) {
  clock_ = std::move(clock);
  simulated_ = simulated;
}

void MainThreadContext::Post(std::function<void()> work) {
  std::lock_guard lock(shared_->mutex);
  shared_->queue.push_back(std::move(work));
}

std::shared_ptr<PendingOperation> MainThreadContext::BeginOperation(double latencySeconds) {
  double start = Now();
  std::lock_guard lock(shared_->mutex);
  std::shared_ptr<PendingOperation> op(
      new PendingOperation(shared_, start, std::max(0.0, latencySeconds), shared_->nextOrder++));
  op->realStart_ = std::chrono::steady_clock::now();
  shared_->operations.push_back(op);
  return op;
}

int MainThreadContext::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(shared_->mutex);
    batch.swap(shared_->queue);
  }
  for (auto& w : batch) w();
  double now = Now();
  int ran = int(batch.size());
  ran += simulated_ ? DrainOperationsSimulated(now) : DrainOperationsReal(now);
  return ran;
}

int MainThreadContext::DrainOperationsSimulated(double now) {
  int ran = 0;
  for (;;) {
    std::shared_ptr<PendingOperation> next;
    std::function<void()> work;
    {
      std::unique_lock lock(shared_->mutex);
      double nextDue = std::numeric_limits<double>::infinity();
      bool nextByTimeout = false;
      for (auto& op : shared_->operations) {
        bool byTimeout = op->timeout_ > 0 && (op->latency_ >= op->timeout_ || op->realTimeoutPassed_);
        double due = op->start_ + (byTimeout ? op->timeout_ : op->latency_);
        if (due > now + kClockSlackSeconds) continue;
        if (!next || due < nextDue || (due == nextDue && op->order_ < next->order_)) {
          next = op;
          nextDue = due;
          nextByTimeout = byTimeout;
        }
      }
      if (!next) break;
      if (!nextByTimeout && !next->posted_) {
        // The real work is late: wait for it, for at most the time-out.
        auto isIn = [&] { return next->posted_ || next->ended_; };
        if (next->timeout_ > 0) {
          auto deadline = next->realStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(next->timeout_));
          if (!shared_->completed.wait_until(lock, deadline, isIn)) {
            next->realTimeoutPassed_ = true;  // ends at start + time-out, perhaps in a later frame
            continue;
          }
        } else {
          shared_->completed.wait(lock, isIn);
        }
        if (next->ended_) continue;  // cancelled meanwhile
      }
      next->ended_ = true;
      work = std::move(nextByTimeout ? next->onTimeout_ : next->work_);
      shared_->Forget(next.get());
    }
    if (work) work();
    ++ran;
  }
  return ran;
}

int MainThreadContext::DrainOperationsReal(double now) {
  std::vector<std::shared_ptr<PendingOperation>> timedOut, completed;
  {
    std::lock_guard lock(shared_->mutex);
    for (auto& op : shared_->operations) {
      if (op->posted_) completed.push_back(op);
      else if (op->timeout_ > 0 && op->start_ + op->timeout_ <= now + kClockSlackSeconds) timedOut.push_back(op);
    }
    std::sort(completed.begin(), completed.end(), [](auto& a, auto& b) { return a->postOrder_ < b->postOrder_; });
    for (auto* list : {&timedOut, &completed})
      for (auto& op : *list) {
        op->ended_ = true;
        shared_->Forget(op.get());
      }
  }
  for (auto& op : timedOut)
    if (op->onTimeout_) op->onTimeout_();
  for (auto& op : completed)
    if (op->work_) op->work_();
  return int(timedOut.size() + completed.size());
}

bool MainThreadContext::Empty() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queue.empty() && shared_->operations.empty();
}

int MainThreadContext::pendingOperations() const {
  std::lock_guard lock(shared_->mutex);
  return int(shared_->operations.size());
}

}  // namespace engine
