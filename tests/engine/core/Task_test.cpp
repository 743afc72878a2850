// Frame tasks: every kind of wait, game versus real time, ownership.
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Tasks are started on a component, which becomes their owner; this one adds no hooks of its own.
class Host : public Component {};

// The members depend on each other in the order written: world refers into tw, and host is created
// in that world, which also owns it.
class TaskTest : public ::testing::Test {
protected:
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  Host* host = world.CreateObject("host")->AddComponent<Host>();
  long long Frame() { return tw.world().time().frameCount; }
};

// StartTask runs the body up to its first wait before it returns, hence the entry for frame 0. The
// next two frames add 1 and 2, and the third finds the task finished and no longer counted.
TEST_F(TaskTest, RunsAtOnceUpToTheFirstWaitThenOncePerFrame) {
  std::vector<long long> frames;
  // State is passed as arguments and not captured. The lambda is a temporary that is gone after
  // this statement while the coroutine goes on; captures would die with it, whereas parameters are
  // kept in the coroutine's frame. Reference parameters still need their targets to outlive the
  // task.
  host->StartTask([](World& w, std::vector<long long>& out) -> Task {
    out.push_back(w.time().frameCount);
    co_await NextFrame{};
    out.push_back(w.time().frameCount);
    co_await NextFrame{};
    out.push_back(w.time().frameCount);
  }(world, frames));
  EXPECT_EQ(frames, (std::vector<long long>{0}));
  world.StepFrames(3);
  EXPECT_EQ(frames, (std::vector<long long>{0, 1, 2}));
  EXPECT_EQ(world.runningTaskCount(), 0);
}

// Each row: a wait of `seconds` started at frame 10; the frame it resumes in.
struct TimedWaitCase {
  const char* name;
  bool real;
  double timeScale;
  double seconds;
  // -1 is the starting value of the result and means that the wait did not end within the frames
  // stepped.
  long long expectedFrame;
};
// Test names and failure messages show the case by its name.
void PrintTo(const TimedWaitCase& c, std::ostream* os) { *os << c.name; }

class TimedWaitTest : public TaskTest, public ::testing::WithParamInterface<TimedWaitCase> {};

TEST_P(TimedWaitTest, ResumesOnTheFirstFrameAtOrAfterTheDeadline) {
  const auto& c = GetParam();
  // Starting at frame 10 keeps the frame number apart from the length of the wait: a deadline
  // counted from zero would give 60 and not 70.
  world.StepFrames(10);
  world.time().timeScale = c.timeScale;
  long long resumed = -1;
  auto task = [](World& w, const TimedWaitCase& c, long long& out) -> Task {
    if (c.real) co_await WaitRealSeconds{c.seconds};
    else co_await WaitSeconds{c.seconds};
    out = w.time().frameCount;
  };
  host->StartTask(task(world, c, resumed));
  // Well past the longest wait that ends, 120 frames at half speed, so the frozen case has had
  // ample time to go wrong.
  world.StepFrames(400);
  EXPECT_EQ(resumed, c.expectedFrame);
}

// One second takes 60 frames, from frame 10 to 70. Half speed doubles that to 120 frames and ends
// at 130, and 0.3 s is 18 frames and ends at 28. At scale 0 game time stands still and the wait
// does not end, while a real-time wait takes no notice of the scale.
INSTANTIATE_TEST_SUITE_P(Waits, TimedWaitTest,
                         ::testing::Values(TimedWaitCase{"game_1s", false, 1.0, 1.0, 70},
                                           TimedWaitCase{"real_1s", true, 1.0, 1.0, 70},
                                           TimedWaitCase{"game_half_speed", false, 0.5, 1.0, 130},
                                           TimedWaitCase{"real_ignores_scale", true, 0.5, 1.0, 70},
                                           TimedWaitCase{"game_0_3s", false, 1.0, 0.3, 28},
                                           TimedWaitCase{"game_frozen", false, 0.0, 0.1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// During the pause two seconds pass in real time and none in game time. The game wait then still
// needs its full second, and the extra 0.01 s keeps the check off the exact deadline.
TEST_F(TaskTest, RealTimeRunsWhilePausedButGameTimeDoesNot) {
  bool gameDone = false, realDone = false;
  host->StartTask([](bool& d) -> Task { co_await WaitSeconds{1}; d = true; }(gameDone));
  host->StartTask([](bool& d) -> Task { co_await WaitRealSeconds{1}; d = true; }(realDone));
  world.SetApplicationPaused(true);
  world.StepSeconds(2);
  EXPECT_TRUE(realDone);
  EXPECT_FALSE(gameDone);
  world.SetApplicationPaused(false);
  world.StepSeconds(1.01);
  EXPECT_TRUE(gameDone);
}

// The wait begins before the first frame, so one step must both render and resume the task, in
// that order.
TEST_F(TaskTest, EndOfFrameResumesAfterRender) {
  std::vector<std::string> order;
  world.onRender = [&](World&) { order.push_back("render"); };
  host->StartTask([](std::vector<std::string>& o) -> Task {
    co_await EndOfFrame{};
    o.push_back("end-of-frame");
  }(order));
  world.StepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"render", "end-of-frame"}));
}

// The condition is looked at once the frames move on, not when the flag is set. An awaited task
// starts in the same frame, and its parent carries on in the very frame in which it ends, so
// "sub-end" and "after-sub" arrive together.
TEST_F(TaskTest, WaitUntilAndSubTasks) {
  bool flag = false;
  std::vector<std::string> log;
  auto sub = [](std::vector<std::string>& l) -> Task {
    l.push_back("sub-start");
    co_await NextFrame{};
    l.push_back("sub-end");
  };
  // This lambda does capture, which works because it is a named local that outlives the task. The
  // predicate's reference to f leads to the test's flag, so a later change to the flag is seen.
  auto main = [&sub](bool& f, std::vector<std::string>& l) -> Task {
    co_await WaitUntil{[&f] { return f; }};
    l.push_back("flag");
    co_await sub(l);
    l.push_back("after-sub");
  };
  host->StartTask(main(flag, log));
  world.StepFrames(3);
  EXPECT_TRUE(log.empty());
  flag = true;
  world.StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"flag", "sub-start"}));
  world.StepFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"flag", "sub-start", "sub-end", "after-sub"}));
}

// The load is asked for at frame 0 and completes in frame 1, where the task resumes and asks for
// the unload, which completes in frame 2. Until then the scene can't be found by name, even though
// the request has been made.
TEST_F(TaskTest, SceneOperationsFinishInALaterFrameAndCanBeAwaited) {
  world.RegisterScene("Title", [](World& w, Scene&) { w.CreateObject("TitleController"); });
  long long loadedAt = -1, unloadedAt = -1;
  auto flow = [](World& w, long long& l, long long& u) -> Task {
    auto op = w.LoadSceneAsync("Title");
    co_await op;
    l = w.time().frameCount;
    co_await w.UnloadSceneAsync("Title");
    u = w.time().frameCount;
  };
  host->StartTask(flow(world, loadedAt, unloadedAt));
  EXPECT_EQ(world.GetSceneByName("Title"), nullptr);
  world.StepFrames(1);
  EXPECT_EQ(loadedAt, 1);
  ASSERT_NE(world.GetSceneByName("Title"), nullptr);
  EXPECT_EQ(world.GetSceneByName("Title")->rootObjects().front()->name(), "TitleController");
  world.StepFrames(1);
  EXPECT_EQ(unloadedAt, 2);
  EXPECT_EQ(world.Find("TitleController"), nullptr);
  auto scenes = tw.TraceOf("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["op"], "loaded");
  EXPECT_EQ(scenes[1]["op"], "unloaded");
}

// The count is 1 at the start, 3 after two frames, and 4 after the frame in which the destroy
// takes effect. A queued object's Update is skipped in that last frame, but its tasks still run.
TEST_F(TaskTest, ATaskEndsWithItsOwnersObject) {
  int ticks = 0;
  host->StartTask([](int& t) -> Task {
    // The loop has no exit of its own, so the running count can reach zero only because the
    // owner's end stops the task.
    for (;;) {
      ++t;
      co_await NextFrame{};
    }
  }(ticks));
  world.StepFrames(2);
  world.Destroy(host->gameObject());
  world.StepFrames(5);
  EXPECT_EQ(ticks, 4) << "the destroy lands at the end of the frame it was asked in";
  EXPECT_EQ(world.runningTaskCount(), 0);
}

// Destroy is deferred, so the task is not torn down in the middle of its own step and the line
// after the call still runs. The object is gone by the end of that frame.
TEST_F(TaskTest, ATaskMayDestroyItsOwnObject) {
  auto* other = world.CreateObject("other")->AddComponent<Host>();
  bool after = false;
  other->StartTask([](World& w, GameObject* self, bool& a) -> Task {
    co_await NextFrame{};
    w.Destroy(self);
    a = true;
  }(world, other->gameObject(), after));
  world.StepFrames(3);
  EXPECT_TRUE(after);
  EXPECT_EQ(world.Find("other"), nullptr);
}

}  // namespace

namespace {

TEST(TaskErrorTest, AnExceptionInATaskIsLoggedAndTheFrameGoesOn) {
  testing_support::TestWorld tw({.useDataDir = false});
  auto* host = tw->CreateObject("host")->AddComponent<Host>();
  host->StartTask([]() -> Task {
    // The wait comes first so that the exception is thrown while a frame is being stepped and not
    // inside StartTask.
    co_await NextFrame{};
    throw std::runtime_error("wheel fell off");
  }());
  EXPECT_NO_THROW(tw.StepFrames(2));
  EXPECT_TRUE(tw.log().Contains("Task failed: wheel fell off"));
  // A failed task is dropped from the count and does not stay behind as a running one.
  EXPECT_EQ(tw->runningTaskCount(), 0);
}

}  // namespace
