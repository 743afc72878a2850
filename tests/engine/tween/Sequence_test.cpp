// Sequences: the timeline that append, join, insert, prepend, intervals and
// callbacks build; zero-duration steps; time carried between steps and loops;
// restart and yoyo loops; nesting; kill, complete and links.
#include "engine/tween/Tween.h"
#include "tests/engine/tween/TweenClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using tween_test::kFrameSeconds;
using tween_test::TweenClock;

namespace {

// Builds sequences inside a clock frame, runs further frames and compares the driven floats or the
// callback journal with the expected timeline. The clock base supplies the manager, the frame
// counter and the journal that the tests share with their callbacks. A sequence must be played
// explicitly, and its first movement comes on the frame after that. With one frame for building, a
// step at time zero is therefore stamped with frame 2.
class SequenceTest : public ::testing::Test, protected TweenClock {
protected:
  // Sequences wait for Play in this mode, so a test can finish building the timeline before time
  // runs on it.
  SequenceTest() { tweens.SetAutoPlay(AutoPlay::TweenersOnly); }

  // A linear tween of `value` that notes "label+" when it starts and
  // "label-" when it completes.
  Tween Step(float& value, float end, float seconds, const std::string& label = "") {
    // Getter and setter hold a reference to the caller's float, which must outlive the tween.
    Tween t = tweens.To([&value] { return value; }, [&value](float v) { value = v; }, end, seconds)
                  .SetEase(Ease::Linear);
    if (!label.empty()) t.OnStart(Note(label + "+")).OnComplete(Note(label + "-"));
    return t;
  }
  // Counts from the current frame and time, so it has to be called in the same frame as Play. A
  // time of 0 gives the next frame; 0.1 s asked for in frame 1 gives frame 7.
  std::string At(const std::string& label, double seconds) const {
    return label + "@" + std::to_string(FrameReaching(seconds));
  }
};

TEST_F(SequenceTest, StepsRunAtTheTimesTheBuildersGiveThemInOrderAndOnce) {
  float a = 0, b = 0, c = 0, d = 0;
  std::vector<std::string> expected;
  Frame([&] {
    Sequence s = tweens.Sequence();
    s.Append(Step(a, 1, 0.2f, "A"))
        .Join(Step(b, 1, 0.1f, "B"))
        .AppendInterval(0.3f)
        .AppendCallback(Note("cb"))
        .Append(Step(c, 1, 0.1f, "C"))
        .InsertCallback(0.05f, Note("ins"))
        .Prepend(Step(d, 1, 0.1f, "D"))  // everything moves 0.1 s later
        .PrependInterval(0.05f)          // and 0.05 s more
        .PrependCallback(Note("pre"))
        .OnStart(Note("seq+"))
        .OnStepComplete(Note("step"))
        .OnComplete(Note("seq-"));
    // Before the prepends, A fills 0 to 0.2, the interval runs to 0.5 and C ends at 0.6. The
    // prepends add 0.1 and 0.05, giving 0.75.
    EXPECT_FLOAT_EQ(s.Duration(), 0.75f);
    s.Play();
    // Entries that share a frame are listed in the order they must run: D ends before A and B
    // start, and the callback at 0.65 runs before C starts. The inserted callback moves with the
    // rest, from 0.05 to 0.2.
    expected = {At("seq+", 0),  At("pre", 0),  At("D+", 0.05), At("D-", 0.15),
                At("A+", 0.15), At("B+", 0.15), At("ins", 0.2), At("B-", 0.25),
                At("A-", 0.35), At("cb", 0.65), At("C+", 0.65), At("C-", 0.75),
                At("step", 0.75), At("seq-", 0.75)};
  });
  Frames(60);
  // Comparing whole vectors catches a wrong frame, a wrong order, and a callback that is lost or
  // repeated.
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(tweens.ActiveCount(), 0) << "auto-killed";
}

TEST_F(SequenceTest, ZeroDurationStepAppliesOnTheFrameItIsReached) {
  float y = 40, alpha = 1;
  int played = -1;
  Frame([&] {
    played = frame;
    tweens.Sequence()
        .Append(Step(y, 150, 0))
        .Join(Step(alpha, 0, 0))
        .AppendInterval(0.5f)
        .Append(Step(y, 8, 0.3f))
        .Join(Step(alpha, 1, 0.3f))
        .Play();
  });
  EXPECT_EQ(y, 40) << "nothing before the first update after Play";
  Frame();
  EXPECT_EQ(y, 150);
  EXPECT_EQ(alpha, 0);
  // Makes 29 frames since Play, about 0.483 s, just short of the end of the interval.
  Frames(28);
  EXPECT_EQ(y, 150);  // waiting out the interval
  Frames(10);         // 0.65 s: half way, from the values the first steps set
  // Half way from 150 to 8 is 79. Starting from the original 40 would give 24 instead.
  EXPECT_NEAR(y, 79, 1e-3);
  EXPECT_NEAR(alpha, 0.5f, 1e-4);
  Frames(9);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(alpha, 1);
  // 0.5 s of waiting and 0.3 s of motion are 48 frames; the zero-duration steps add none.
  EXPECT_EQ(frame, played + 48);
}

TEST_F(SequenceTest, TimeLeftByAFinishedStepCarriesIntoTheNext) {
  float x = 0;
  Frame([&] { tweens.Sequence().Append(Step(x, 10, 0.25f)).Append(Step(x, 20, 0.25f)).Play(); });
  // The third frame reaches 0.3 s: the first step uses 0.25 and the second gets the remaining
  // 0.05, so x is 10 + 10 * 0.05 / 0.25 = 12.
  const float expected[] = {4, 8, 12, 16, 20};
  for (float e : expected) {
    Frame({}, 0.1f);
    EXPECT_NEAR(x, e, 1e-4);
  }
  EXPECT_EQ(x, 20);
}

TEST_F(SequenceTest, RestartLoopsBeginEachCycleFromTheValuesItStartedWith) {
  float x = -100;
  int cycles = 0, steps = 0, completions = 0;
  Frame([&] {
    tweens.Sequence()
        .AppendCallback([&] { ++cycles; })
        .AppendInterval(0.1f)
        .Append(Step(x, 350, 0.2f))
        .Append(Step(x, 0, 0.1f))
        .SetLoops(3)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completions; })
        .Play();
  });
  // Value after each frame of 0.05 s over the three 0.4 s cycles: each
  // begins again from -100, not from the 350 where the second step began.
  const float cycle[] = {-100, -100, 12.5f, 125, 237.5f, 350, 175, -100};
  for (int loop = 0; loop < 3; ++loop) {
    // Eight frames make one cycle. On the eighth, x reaches 0 and the next cycle begins on the
    // same frame, which puts it back to -100. Only the last cycle has no successor and keeps the
    // 0.
    for (size_t f = 0; f < std::size(cycle); ++f) {
      Frame({}, 0.05f);
      const float expected = loop == 2 && f == 7 ? 0 : cycle[f];  // the last cycle ends at 0
      EXPECT_NEAR(x, expected, 1e-3) << "cycle " << loop << ", frame " << f + 1;
    }
  }
  EXPECT_EQ(cycles, 3) << "a callback at the start runs in every cycle";
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, ThousandLoopsEndExactlyAtTheirAccumulatedTime) {
  float scale = 1;
  int completions = 0, expected = -1;
  Frame([&] {
    // Sums the same frame deltas as the clock does, 500 s or about 30000 frames, so any time lost
    // or gained at a loop boundary shows as a different final frame.
    expected = FrameReaching(1000 * 0.5);
    tweens.Sequence()
        .Append(Step(scale, 1.2f, 0.25f))
        .Append(Step(scale, 1.0f, 0.25f))
        .SetLoops(1000)
        .OnComplete([&] { ++completions; })
        .Play();
  });
  // The limit ends the run if the sequence fails to complete.
  FramesUntil([&] { return completions > 0; }, 40000);
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(scale, 1.0f);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
  float x = 0, y = 0;
  int completions = 0;
  Frame([&] {
    tweens.Sequence()
        .Append(Step(x, 10, 0.2f))
        .Append(Step(y, 10, 0.2f))
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([&] { ++completions; })
        .Play();
  });
  // One pass takes 0.4 s. On the way back the order of the steps reverses too: y returns to 0
  // before x begins to move.
  const std::pair<float, float> expected[] = {{5, 0},  {10, 0}, {10, 5}, {10, 10},  // forwards
                                              {10, 5}, {10, 0}, {5, 0},  {0, 0}};   // backwards
  for (auto [ex, ey] : expected) {
    Frame({}, 0.1f);
    EXPECT_NEAR(x, ex, 1e-4);
    EXPECT_NEAR(y, ey, 1e-4);
  }
  // The turn at 0.4 s ends a loop but does not complete the sequence.
  EXPECT_EQ(completions, 1);
}

TEST_F(SequenceTest, NestedSequencePlaysAsOneStep) {
  float a = 0, b = 0;
  std::vector<std::string> expected;
  Frame([&] {
    // The inner sequence is not played by itself; it runs as part of the outer one.
    Sequence inner = tweens.Sequence();
    inner.Append(Step(a, 1, 0.1f, "A")).AppendCallback(Note("inner-cb"));
    tweens.Sequence()
        .AppendInterval(0.1f)
        .Append(inner)
        .Append(Step(b, 1, 0.1f, "B"))
        .OnComplete(Note("outer-"))
        .Play();
    // The inner sequence takes 0.1 s, so B starts at 0.2, after the inner callback that falls on
    // the same frame.
    expected = {At("A+", 0.1), At("A-", 0.2), At("inner-cb", 0.2), At("B+", 0.2), At("B-", 0.3),
                At("outer-", 0.3)};
  });
  Frames(30);
  EXPECT_EQ(journal, expected);
}

TEST_F(SequenceTest, KillStopsEveryStepAndNeverCompletes) {
  float a = 0, b = 0;
  Sequence s;
  Tween second;
  Frame([&] {
    // The handle is kept so that the nested tween can be queried after its sequence is killed.
    second = Step(b, 1, 0.2f, "B");
    s = tweens.Sequence().Append(Step(a, 1, 0.2f, "A")).Join(second).OnComplete(Note("seq-"));
    s.Play();
  });
  // Six frames are 0.1 s, so both steps are half way when the kill comes.
  Frames(6);
  s.Kill();
  const float heldA = a, heldB = b;
  Frames(30);
  EXPECT_EQ(a, heldA);
  EXPECT_EQ(b, heldB);
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(second.IsActive()) << "a nested tween dies with its sequence";
  // Neither the steps nor the sequence may report completion, even though 30 more frames go past
  // their end.
  EXPECT_EQ(journal, (std::vector<std::string>{"A+@2", "B+@2"}));
}

TEST_F(SequenceTest, CompleteRunsTheRemainingStepsInOrder) {
  float a = 0, b = 0;
  Sequence s;
  Frame([&] {
    s = tweens.Sequence()
            .Append(Step(a, 1, 0.2f, "A"))
            .AppendCallback(Note("cb"))
            .Append(Step(b, 2, 0.2f, "B"))
            .OnComplete(Note("seq-"));
    s.Play();
  });
  Frames(3);
  // Called between frames, so everything it runs is stamped with frame 4. A has already started
  // and must not start again, while B starts and ends inside this call.
  s.Complete();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"A+@2", "A-@4", "cb@4", "B+@4", "B-@4", "seq-@4"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, ExpiredLinkOfAStepSilencesOnlyThatStep) {
  auto life = std::make_shared<int>(0);
  float a = 0, b = 0;
  Frame([&] {
    tweens.Sequence()
        .Append(Step(a, 1, 0.2f, "A").SetLink(LifeToken(life)))
        .Join(Step(b, 1, 0.2f, "B"))
        .OnComplete(Note("seq-"))
        .Play();
  });
  Frames(3);
  // Drops the only owner, which expires the link that step A carries.
  life.reset();
  const float heldA = a;
  Frames(12);
  EXPECT_EQ(a, heldA);
  EXPECT_EQ(b, 1);
  // A has no completion entry, but the sequence still ends at its full 0.2 s, 12 frames after
  // frame 1.
  EXPECT_EQ(journal, (std::vector<std::string>{"A+@2", "B+@2", "B-@13", "seq-@13"}));
}

TEST_F(SequenceTest, ExpiredLinkOfTheSequenceKillsItQuietly) {
  auto life = std::make_shared<int>(0);
  float a = 0;
  Sequence s;
  Frame([&] {
    s = tweens.Sequence().Append(Step(a, 1, 0.2f, "A")).SetLink(LifeToken(life)).OnKill(Note("kill"));
    s.Play();
  });
  Frames(3);
  life.reset();
  const float held = a;
  Frames(12);
  EXPECT_EQ(a, held);
  EXPECT_FALSE(s.IsActive());
  // OnKill stays silent here: an expired link ends the sequence without any callback.
  EXPECT_EQ(journal, (std::vector<std::string>{"A+@2"}));
}

TEST_F(SequenceTest, CallbackMayKillItsOwnSequenceOrStartAnother) {
  float a = 0, b = 0;
  Sequence first, second;
  int madeIn = -1;
  Frame([&] {
    first = tweens.Sequence()
                .AppendInterval(0.1f)
                .AppendCallback([&] {
                  // The callback holds the handle variable by reference, and it has been assigned
                  // by the time the callback runs. The kill happens while the sequence itself is
                  // being advanced.
                  first.Kill();
                  madeIn = frame;
                  second = tweens.Sequence().Append(Step(b, 1, 0.1f, "B"));
                  second.Play();
                })
                .Append(Step(a, 1, 0.1f, "A"));
    first.Play();
  });
  Frames(6);
  EXPECT_FALSE(first.IsActive());
  // This is the frame the callback ran on, 0.1 s after Play.
  EXPECT_EQ(b, 0) << "a sequence played in a callback waits for the next frame";
  Frames(10);
  EXPECT_EQ(a, 0) << "steps after the kill never ran";
  // The second sequence starts one frame after it was made and ends after six, which is 0.1 s.
  EXPECT_EQ(journal, (std::vector<std::string>{"B+@" + std::to_string(madeIn + 1),
                                               "B-@" + std::to_string(madeIn + 6)}));
}

TEST_F(SequenceTest, EndlessSequenceOfZeroDurationRunsOnceInsteadOfSpinning) {
  // A cycle of no length uses up no time, so repeating it while time is left would not end.
  Frame([&] { tweens.Sequence().AppendCallback(Note("cb")).SetLoops(-1).Play(); });
  Frames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"cb@2"}));
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, RunningTweenCannotBeAddedToASequence) {
  float a = 0, b = 0;
  Tween running;
  Frame([&] { running = Step(a, 1, 0.5f); });
  Frames(3);
  Sequence s = tweens.Sequence();
  // Debug builds expect the call to abort, which gtest runs in a child process. Release builds
  // simply execute it here, so the checks below must hold in both.
  EXPECT_DEBUG_DEATH(s.Append(running), "");
  s.Append(Step(b, 1, 0.1f)).Play();
  // An accepted tween would have made this 0.6 s.
  EXPECT_FLOAT_EQ(s.Duration(), 0.1f);
  Frames(30);
  EXPECT_EQ(a, 1) << "kept running on its own";
  EXPECT_EQ(b, 1);
}

}  // namespace
