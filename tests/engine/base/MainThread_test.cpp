// The main-thread context: operations end on frames fixed by the simulated
// clock whatever the real work's speed; windowed, they end as they arrive.
#include "engine/base/MainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
using engine::MainThreadContext;

// Time stands still unless a test moves now, so the frame on which a callback runs is exact.
// Callbacks record themselves in ran, which the tests compare whole to catch extra runs as well as
// missing ones.
class MainThreadTest : public testing::Test {
protected:
  void UseClock(bool simulated) {
    // The lambda reads now at each call, so assigning to now moves the context's time at once.
    context.SetClock([this] { return now; }, simulated);
  }
  // Drains at the clock reading of each frame from `from` to `to`, 1/60 s apart.
  void StepTo(double to) {
    // The margin absorbs the rounding of summed sixtieths. Without it a sum just short of the
    // target could cause one frame too many.
    while (now + 1e-9 < to) {
      now += 1.0 / 60.0;
      context.Drain();
    }
  }
  std::function<void()> Note(std::string name) {
    // The frame is worked out when the callback runs, not when it is made. Adding 0.5 rounds to
    // the nearest frame, so 0.05 s gives 3 even if the sum is slightly low.
    return [this, name] { ran.push_back(name + "@" + std::to_string(int(now * 60 + 0.5))); };
  }

  double now = 0;
  MainThreadContext context;
  std::vector<std::string> ran;  // "name@frame"
};

TEST_F(MainThreadTest, ACompletionRunsOnTheFirstFrameAtOrAfterStartPlusLatency) {
  UseClock(true);
  auto op = context.BeginOperation(0.05);
  op->Complete(Note("done"));  // the work itself was quick
  StepTo(2.0 / 60);
  EXPECT_TRUE(ran.empty());
  StepTo(3.0 / 60);  // 0.05 s is exactly three frames
  EXPECT_EQ(ran, std::vector<std::string>{"done@3"});
  EXPECT_TRUE(op->ended());
  EXPECT_TRUE(context.Empty());
}

TEST_F(MainThreadTest, CompletionsRunInOrderOfDueTimeAndTiesInStartOrder) {
  UseClock(true);
  auto slow = context.BeginOperation(0.1);
  auto first = context.BeginOperation(0.05);
  auto second = context.BeginOperation(0.05);
  // Handed over in the opposite order.
  second->Complete(Note("second"));
  first->Complete(Note("first"));
  slow->Complete(Note("slow"));
  // One jump makes all three due in the same drain, so their order must come from due times and
  // start order, not from separate frames. All carry frame 30, as 0.5 * 60 = 30.
  now = 0.5;
  context.Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first@30", "second@30", "slow@30"}));
}

TEST_F(MainThreadTest, ADueOperationWhoseWorkIsLateMakesTheDrainWaitForIt) {
  UseClock(true);
  auto op = context.BeginOperation(0.05);
  std::thread worker([op, this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    op->Complete(Note("late"));
  });
  // The three frames take far less real time than the worker's 30 ms, so the drain at frame 3 has
  // to block until the answer arrives. The simulated clock does not move meanwhile, hence late@3.
  StepTo(3.0 / 60);
  worker.join();
  EXPECT_EQ(ran, std::vector<std::string>{"late@3"});
}

// The operation is due at frame 1 but has no answer. It ends at 0.1 * 60 = frame 6, and an answer
// handed over after that is dropped.
TEST_F(MainThreadTest, AnOperationThatNeverAnswersEndsAtStartPlusItsTimeoutInSimulatedTime) {
  UseClock(true);
  auto op = context.BeginOperation(1.0 / 60);
  op->SetTimeout(0.1, Note("timed out"));  // also 0.1 s of real waiting at most
  StepTo(5.0 / 60);
  EXPECT_TRUE(ran.empty());
  StepTo(6.0 / 60);
  EXPECT_EQ(ran, std::vector<std::string>{"timed out@6"});
  op->Complete(Note("too late"));
  StepTo(1);
  EXPECT_EQ(ran, std::vector<std::string>{"timed out@6"});
}

TEST_F(MainThreadTest, ALatencyPastTheTimeoutEndsByTheTimeoutEvenWhenTheWorkWasDone) {
  UseClock(true);
  auto op = context.BeginOperation(1.0);
  op->SetTimeout(0.5, Note("timed out"));
  op->Complete(Note("answer"));
  // Running on to 1.5 s passes frame 60, where the latency would have ended, and shows that the
  // answer does not follow the timeout.
  StepTo(1.5);
  EXPECT_EQ(ran, std::vector<std::string>{"timed out@30"});
}

TEST_F(MainThreadTest, ACancelledOperationRunsNothingAndReleasesAWaitingDrain) {
  UseClock(true);
  // With no latency the operation is due at the first drain, and it has no timeout, so only Cancel
  // from the other thread can let that drain return.
  auto op = context.BeginOperation(0);
  std::thread owner([op] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    op->Cancel();
  });
  StepTo(1.0 / 60);
  owner.join();
  op->Complete(Note("after cancel"));
  StepTo(2.0 / 60);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(op->ended());
  EXPECT_EQ(context.pendingOperations(), 0);
}

// The latency of 5 s plays no part here: both run on frame 1, and b goes first because it was
// completed first, although a was begun first.
TEST_F(MainThreadTest, WindowedCompletionsRunAtTheNextDrainInTheOrderHandedOver) {
  UseClock(false);
  auto a = context.BeginOperation(5);
  auto b = context.BeginOperation(5);
  b->Complete(Note("b"));
  a->Complete(Note("a"));
  StepTo(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"b@1", "a@1"}));
}

TEST_F(MainThreadTest, WindowedTimeoutsEndOnTheRealClockAndNeverWait) {
  UseClock(false);
  auto op = context.BeginOperation(0.05);
  op->SetTimeout(0.25, Note("timed out"));
  // The latency runs out at frame 3 with no answer, yet the frames go on up to the timeout at 0.25
  // * 60 = 15.
  StepTo(14.0 / 60);
  EXPECT_TRUE(ran.empty());  // no drain waited for the missing answer
  StepTo(15.0 / 60);
  EXPECT_EQ(ran, std::vector<std::string>{"timed out@15"});
}

TEST_F(MainThreadTest, ASecondCompletionIsIgnoredAndOneAfterTheContextIsGoneIsHarmless) {
  UseClock(true);
  auto op = context.BeginOperation(0);
  op->Complete(Note("first"));
  op->Complete(Note("second"));
  StepTo(1.0 / 60);
  EXPECT_EQ(ran, std::vector<std::string>{"first@1"});

  std::shared_ptr<engine::PendingOperation> orphan;
  {
    // The operation outlives its context through the shared pointer, so completing it must not
    // reach back into the destroyed context.
    MainThreadContext gone;
    orphan = gone.BeginOperation(0);
  }
  orphan->Complete([] {});
  EXPECT_TRUE(orphan->ended());
}

// The operation is completed before the post is made, so the order seen comes from the kind of
// work, not from the time of handing over.
TEST_F(MainThreadTest, PlainPostsRunBeforeTheOperationsOfTheSameDrain) {
  UseClock(true);
  auto op = context.BeginOperation(0);
  op->Complete(Note("operation"));
  context.Post(Note("posted"));
  StepTo(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"posted@1", "operation@1"}));
}

}  // namespace
