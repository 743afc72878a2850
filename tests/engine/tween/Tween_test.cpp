// Single tweens: frame-exact timing, start values, loops, relative and From
// tweens, kill and complete, scaled and unscaled time, auto-play, links, and
// kills and creations from inside callbacks.
#include "engine/tween/Tween.h"
#include "tests/engine/tween/TweenClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;
using tween_test::kFrameSeconds;
using tween_test::TweenClock;

namespace {

// A float the tweens drive, with a count of setter calls.
struct Target {
  float value = 0;
  // Tells a tween that has stopped from one that keeps writing the same value.
  int sets = 0;
  // Shows when, and how often, a tween reads its start value.
  int reads = 0;
  // This and the setter capture the object's address, so a target must stay in place for as long
  // as its tween can run.
  auto Getter() {
    return [this] {
      ++reads;
      return value;
    };
  }
  auto Setter() {
    return [this](float v) {
      value = v;
      ++sets;
    };
  }
};

// New tweens play without a call to Play unless a test changes the auto-play mode.
class TweenTest : public ::testing::Test, protected TweenClock {
protected:
  // Linear easing makes the expected values plain fractions of the elapsed time.
  Tween LinearTo(Target& target, float end, float seconds) {
    return tweens.To(target.Getter(), target.Setter(), end, seconds).SetEase(Ease::Linear);
  }
};

// ---------------------------------------------------------------- timing

struct TimingCase {
  const char* name;
  float delay;
  float duration;
  // Frame length used for the whole case, both before and after the tween is made.
  float dt;
};

TEST_F(TweenTest, EndsWithTheExactEndValueOnTheFirstFrameAtOrPastDelayPlusDuration) {
  // 0.31 s is 18.6 frames and must end on the 19th. Delay and duration count as one span: 0.05 +
  // 0.2 s in frames of 0.03 s ends on the 9th, at 0.27 s.
  const TimingCase cases[] = {
      {"0.3 s at 60 fps takes 18 frames", 0, 0.3f, kFrameSeconds},
      {"delay then duration", 0.1f, 0.3f, kFrameSeconds},
      {"duration between frames rounds up", 0, 0.31f, kFrameSeconds},
      {"zero duration ends on the next frame", 0, 0, kFrameSeconds},
      {"zero duration after a delay", 0.5f, 0, kFrameSeconds},
      {"uneven frames", 0.05f, 0.2f, 0.03f},
      {"three frames of 0.1 s reach 0.3 s", 0, 0.3f, 0.1f},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TweenClock clock;
    clock.Frames(7, c.dt);  // the game has been running for a while
    Target target;
    target.value = 2;
    int completions = 0, completionFrame = -1, madeIn = -1, expected = -1;
    float valueAtCompletion = 0;
    clock.Frame(
        [&] {
          madeIn = clock.frame;
          // Worked out inside the frame's work, where the clock already shows the frame the tween
          // is made in. Adding as doubles keeps float rounding out of the sum.
          expected = clock.FrameReaching(double(c.delay) + double(c.duration), c.dt);
          clock.tweens.To(target.Getter(), target.Setter(), 7.0f, c.duration)
              .SetDelay(c.delay)
              .OnComplete([&] {
                ++completions;
                completionFrame = clock.frame;
                valueAtCompletion = target.value;
              });
        },
        c.dt);
    // The manager updates after the work of the same frame, and that update must leave a new tween
    // alone.
    EXPECT_EQ(target.sets, 0) << "advanced by the frame it was made in";
    while (clock.frame < expected - 1) clock.Frame({}, c.dt);
    // The clock now stands one frame before the expected end. With no delay and no duration that
    // is still the frame the tween was made in.
    EXPECT_EQ(completions, 0);
    EXPECT_NE(target.value, 7.0f);
    // The first of these frames reaches the end; the other two would show a second completion.
    clock.Frames(3, c.dt);
    EXPECT_GT(expected, madeIn);
    EXPECT_EQ(completionFrame, expected);
    EXPECT_EQ(completions, 1);
    // Stored inside the callback, so the end value must have been set before OnComplete runs.
    EXPECT_EQ(valueAtCompletion, 7.0f);  // exactly, not nearly
    EXPECT_EQ(clock.tweens.ActiveCount(), 0) << "auto-killed";
  }
}

TEST_F(TweenTest, FirstAdvanceIsOneFrameDeltaIntoTheTween) {
  Target target;
  Frame([&] { LinearTo(target, 10, 1.0f); });
  Frame();
  // After one frame the tween is 1/60 s in, at 10/60 or about 0.167. Nothing is lost to a start-up
  // frame.
  EXPECT_FLOAT_EQ(target.value, 10 * kFrameSeconds);
  Frames(2);
  EXPECT_FLOAT_EQ(target.value, 30 * kFrameSeconds);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEndsNotWhenMade) {
  Target target;
  target.value = 1;
  // The delay lasts 30 frames. The target changes from 1 to 6 during it, so the two possible start
  // values give different results.
  Frame([&] { LinearTo(target, 11, 1.0f).SetDelay(0.5f); });
  Frames(10);
  target.value = 6;  // moved by someone else during the delay
  Frames(19);        // 29 frames: still in the delay
  EXPECT_EQ(target.reads, 0);
  EXPECT_EQ(target.sets, 0);
  Frame();  // 30 frames = 0.5 s: starts with no time left over
  EXPECT_EQ(target.reads, 1);
  EXPECT_NEAR(target.value, 6, 1e-4);
  Frames(30);
  // Half way from 6 to 11 is 8.5; a start value read at creation would give 6.
  EXPECT_NEAR(target.value, 6 + 5 * 0.5f, 1e-4);
}

TEST_F(TweenTest, OnStartRunsBeforeTheStartValueIsRead) {
  Target target;
  target.value = 0.5f;
  Frame([&] {
    LinearTo(target, 0, 1.0f).OnStart([&] { target.value = 1; });
  });
  Frame();
  // The value goes from 1 towards 0 and has lost 1/60. Had the 0.5 been read first, it would be
  // about 0.492.
  EXPECT_NEAR(target.value, 1 - kFrameSeconds, 1e-5) << "tweened from the value OnStart set";
}

// ---------------------------------------------------------------- values

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStartValue) {
  Target target;
  target.value = 3;
  // The 2 is an offset here, added to the value found once the delay is over.
  Frame([&] { LinearTo(target, 2, 0.5f).SetRelative().SetDelay(0.1f); });
  Frame();
  target.value = 10;  // read when the delay ends
  FramesUntil([&] { return tweens.ActiveCount() == 0; });
  // 10 + 2, not 3 + 2: the offset is applied to the later value.
  EXPECT_FLOAT_EQ(target.value, 12);
}

TEST_F(TweenTest, FromPlaysFromTheGivenValueToTheCurrentOne) {
  Target target;
  target.value = 3;
  // From swaps the roles: 10 becomes the start, and the current 3 becomes the end.
  Frame([&] { LinearTo(target, 10, 1.0f).From(); });
  Frame();
  // The distance of 7 is covered in 1 s, so one frame takes off 7/60, leaving about 9.883.
  EXPECT_NEAR(target.value, 10 - 7 * kFrameSeconds, 1e-4);
  FramesUntil([&] { return tweens.ActiveCount() == 0; });
  EXPECT_EQ(target.value, 3);
}

TEST_F(TweenTest, VectorAndColourLanesAllMove) {
  Vec3 v{1, 2, 3};
  Color c{0, 0, 0, 0};
  Frame([&] {
    tweens.To([&] { return v; }, [&](Vec3 x) { v = x; }, Vec3{3, 6, -1}, 0.5f).SetEase(Ease::Linear);
    // FromTo is given its start value, so it takes no getter, and the zeros in c do not matter.
    tweens.FromTo([&](Color x) { c = x; }, Color{1, 1, 1, 1}, Color{0.5f, 0, 1, 0}, 0.5f)
        .SetEase(Ease::Linear);
  });
  // 15 of 30 frames, so each lane is at its midpoint, whether it rises, falls or stays: v.z goes
  // from 3 to -1 and is at 1.
  Frames(15);
  EXPECT_NEAR(v.x, 2, 1e-4);
  EXPECT_NEAR(v.y, 4, 1e-4);
  EXPECT_NEAR(v.z, 1, 1e-4);
  EXPECT_NEAR(c.r, 0.75f, 1e-4);
  EXPECT_NEAR(c.g, 0.5f, 1e-4);
  EXPECT_NEAR(c.b, 1, 1e-4);
  EXPECT_NEAR(c.a, 0.5f, 1e-4);
  Frames(15);
  EXPECT_EQ(v, (Vec3{3, 6, -1}));
  EXPECT_EQ(c, (Color{0.5f, 0, 1, 0}));
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndSettable) {
  Target a, b;
  Frame([&] { tweens.To(a.Getter(), a.Setter(), 1.0f, 1.0f); });
  // The first tween already exists and must keep the ease it was made with.
  tweens.SetDefaultEase(Ease::InCubic);
  // This frame also advances the first tween, which is why it is one frame ahead of the second.
  Frame([&] { tweens.To(b.Getter(), b.Setter(), 1.0f, 1.0f); });
  Frames(30);  // a is 31 frames in, b 30
  EXPECT_NEAR(a.value, Ease::OutQuad(31 * kFrameSeconds), 1e-5);
  EXPECT_NEAR(b.value, Ease::InCubic(0.5f), 1e-5);
}

// ---------------------------------------------------------------- loops

struct LoopCase {
  const char* name;
  LoopType type;
  float expectedAt[6];  // value after each frame of 0.1 s; 0.25 s loops from 0 to 10
};

TEST_F(TweenTest, LoopsCarryTheOvershootIntoTheNextLoop) {
  // At 0.3 s the first loop is over by 0.05 s, which is worth 2 of the 10. Restart shows 2, yoyo
  // 10 - 2 = 8, and incremental 10 + 2 = 12. At 0.5 s a loop ends exactly and the next one's first
  // value shows: 0 for restart and yoyo, 20 for incremental.
  const LoopCase cases[] = {
      {"restart", LoopType::Restart, {4, 8, 2, 6, 0, 4}},
      {"yoyo", LoopType::Yoyo, {4, 8, 8, 4, 0, 4}},
      {"incremental", LoopType::Incremental, {4, 8, 12, 16, 20, 24}},
  };
  for (const LoopCase& c : cases) {
    // A tween with callbacks takes the engine's full path, one without the
    // quick one: both must move alike.
    for (bool withCallback : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withCallback ? " with callback" : " without"));
      // Each run has its own clock, so the endless tween of the previous run is gone.
      TweenClock clock;
      Target target;
      int steps = 0;
      clock.Frame([&] {
        // The handle is needed because the callback is added for one of the two variants only.
        Tween t = clock.tweens.To(target.Getter(), target.Setter(), 10.0f, 0.25f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, c.type);
        if (withCallback) t.OnStepComplete([&] { ++steps; });
      });
      for (int f = 0; f < 6; ++f) {
        clock.Frame({}, 0.1f);
        EXPECT_NEAR(target.value, c.expectedAt[f], 1e-4) << "after frame " << f + 1;
      }
      EXPECT_EQ(steps, withCallback ? 2 : 0);  // loops ended at 0.25 and 0.5
    }
  }
}

TEST_F(TweenTest, FiniteYoyoEndsExactlyOnItsStartValue) {
  Target target;
  target.value = 1;
  int completions = 0;
  Frame([&] {
    tweens.To(target.Getter(), target.Setter(), 0.85f, 0.1f)
        .SetEase(Ease::OutSine)
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([&] { ++completions; });
  });
  Frames(6);
  // At 0.1 s the first loop ends and the second begins. Both give the end value, so the turn
  // causes no jump.
  EXPECT_NEAR(target.value, 0.85f, 1e-6) << "turned at the end of the first loop";
  Frames(6);
  // Exact on purpose: coming back through the eased curve must not leave a rounding error.
  EXPECT_EQ(target.value, 1);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ThousandRestartLoopsDoNotDrift) {
  Target target;
  int steps = 0, completions = 0, expected = -1;
  Frame([&] {
    // The loops last 500 s in all. An error at each boundary would add up over 1000 of them and
    // move the last frame.
    expected = FrameReaching(500.0);
    LinearTo(target, 1, 0.5f).SetLoops(1000).OnStepComplete([&] { ++steps; }).OnComplete([&] {
      ++completions;
      // Checks the frame inside the callback, at the moment of completion.
      EXPECT_EQ(frame, expected);
    });
  });
  FramesUntil([&] { return completions > 0; }, 40000);
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(steps, 1000);
  // After the last loop the value stays at the end and is not rewound as between loops.
  EXPECT_EQ(target.value, 1);
}

TEST_F(TweenTest, EndlessLoopOfZeroDurationPlaysOnceInsteadOfSpinning) {
  Target target;
  int completions = 0;
  Frame([&] {
    // A loop without length uses up no time, so it must count as finished after one pass, endless
    // or not.
    LinearTo(target, 4, 0).SetLoops(-1).OnComplete([&] { ++completions; });
  });
  Frames(3);
  EXPECT_EQ(target.value, 4);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

// ---------------------------------------------------------------- control

TEST_F(TweenTest, KillNeverCompletesAndStopsTheSetter) {
  Target target;
  int completions = 0, kills = 0;
  Tween t;
  Frame([&] {
    t = LinearTo(target, 1, 0.3f).OnComplete([&] { ++completions; }).OnKill([&] { ++kills; });
  });
  Frames(5);
  // Counted just before the kill, so a single later setter call would show.
  const int sets = target.sets;
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  Frames(30);
  t.Kill();  // a second kill on a dead handle does nothing
  EXPECT_EQ(target.sets, sets);
  EXPECT_EQ(completions, 0);
  // An explicit kill runs OnKill, unlike an expired link. The second call must not run it again.
  EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsTheCallbacksOnce) {
  Target target;
  int completions = 0, kills = 0;
  Tween t;
  Frame([&] {
    // The delay is much longer than the one frame that runs, so the tween has not started when it
    // is completed.
    t = LinearTo(target, 5, 1.0f).SetDelay(2).OnComplete([&] { ++completions; }).OnKill([&] { ++kills; });
  });
  Frame();
  t.Complete();  // still in its delay: starts, then ends
  EXPECT_EQ(target.value, 5);
  EXPECT_EQ(completions, 1);
  // Auto-kill is on, so completing also ends the tween and runs OnKill.
  EXPECT_EQ(kills, 1);
  EXPECT_FALSE(t.IsActive());
  t.Complete();
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KeptTweenCanBeCompletedThenRestartedFromItsStartValue) {
  Target target;
  target.value = 2;
  int completions = 0;
  Tween t;
  // Without auto-kill the tween outlives its completion, and the handle stays usable for the
  // restart.
  Frame([&] { t = LinearTo(target, 4, 0.5f).SetAutoKill(false).OnComplete([&] { ++completions; }); });
  Frames(40);
  // Finished but kept: still active and complete, yet not playing, with the end value held for the
  // extra frames.
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(target.value, 4);
  // Restarting inside a frame's work writes the start value but does not advance until the next
  // frame.
  Frame([&] { t.Restart(); });
  EXPECT_EQ(target.value, 2) << "rewound to the start value read the first time";
  EXPECT_TRUE(t.IsPlaying());
  // The first completion has been counted already, so this waits for the second. It takes the full
  // 0.5 s again, 30 frames.
  EXPECT_EQ(FramesUntil([&] { return completions == 2; }), 30);
  EXPECT_EQ(target.value, 4);
}

TEST_F(TweenTest, PauseHoldsThePositionAndPlayResumesIt) {
  Target target;
  Tween t;
  Frame([&] { t = LinearTo(target, 1, 1.0f); });
  // A quarter of the way: 15 of 60 frames.
  Frames(15);
  t.Pause();
  const float held = target.value;
  Frames(20);
  EXPECT_EQ(target.value, held);
  EXPECT_FALSE(t.IsPlaying());
  t.Play();
  // The 45 frames that were left at the pause. The 20 paused frames must not count towards the
  // duration.
  Frames(45);
  EXPECT_EQ(target.value, 1);
}

TEST_F(TweenTest, TimeScaleZeroStopsScaledTweensOnly) {
  Target scaled, unscaled;
  Frame([&] {
    LinearTo(scaled, 1, 0.3f);
    // Makes this tween follow the unscaled delta.
    LinearTo(unscaled, 1, 0.3f).SetUpdate(true);
  });
  // The scaled delta is 0 while real time goes on, as when the game is paused.
  for (int f = 0; f < 18; ++f) Frame({}, 0, kFrameSeconds);
  EXPECT_EQ(unscaled.value, 1);
  EXPECT_EQ(scaled.value, 0);
  // With no unscaled value given, both deltas are the same, and the held tween gets its whole 0.3
  // s now.
  Frames(18);
  EXPECT_EQ(scaled.value, 1);
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelayWhateverTheAutoPlaySetting) {
  // The strictest mode: ordinary tweens and sequences made now would wait for Play.
  tweens.SetAutoPlay(AutoPlay::None);
  int expected = -1;
  Frame([&] {
    expected = FrameReaching(0.15);
    tweens.DelayedCall(0.15f, Note("call"));
  });
  Frames(20);
  // 0.15 s is 9 frames. Comparing the whole journal also catches a second call.
  EXPECT_EQ(journal, std::vector<std::string>{"call@" + std::to_string(expected)});
}

// ---------------------------------------------------------------- auto-play

TEST_F(TweenTest, AutoPlayDecidesWhichNewTweensWaitForPlay) {
  struct Case {
    // The flags tell whether a lone tween and a sequence run without Play in this mode.
    AutoPlay mode;
    bool tweenPlays;
    bool sequencePlays;
  };
  const Case cases[] = {{AutoPlay::All, true, true},
                        {AutoPlay::TweenersOnly, true, false},
                        {AutoPlay::SequencesOnly, false, true},
                        {AutoPlay::None, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TweenClock clock;
    clock.tweens.SetAutoPlay(c.mode);
    Target single, inSequence;
    Sequence s;
    clock.Frame([&] {
      clock.tweens.To(single.Getter(), single.Setter(), 1.0f, 0.1f);
      s = clock.tweens.Sequence();
      // Once appended, the tween follows its sequence: under TweenersOnly it waits too, although a
      // lone tween would run.
      s.Append(clock.tweens.To(inSequence.Getter(), inSequence.Setter(), 1.0f, 0.1f));
    });
    // Ten frames are more than the 0.1 s needed, so whatever plays has finished by now.
    clock.Frames(10);
    EXPECT_EQ(single.value == 1, c.tweenPlays);
    EXPECT_EQ(inSequence.value == 1, c.sequencePlays);
    if (!c.sequencePlays) {
      // Played later, it starts counting from the frame it was played in.
      int expected = -1;
      clock.Frame([&] {
        // Taken in the frame of Play, because the frames spent waiting must not count as elapsed
        // time.
        expected = clock.FrameReaching(0.1);
        s.Play();
      });
      EXPECT_EQ(inSequence.sets, 0);
      EXPECT_EQ(clock.FramesUntil([&] { return inSequence.value == 1; }), expected - clock.frame);
    }
  }
}

// ---------------------------------------------------------------- links

TEST_F(TweenTest, ExpiredLinkKillsQuietly) {
  auto life = std::make_shared<int>(0);
  Target target;
  int callbacks = 0;
  Tween t;
  Frame([&] {
    t = LinearTo(target, 1, 1.0f)
            .SetLink(LifeToken(life))
            .OnStepComplete([&] { ++callbacks; })
            .OnComplete([&] { ++callbacks; })
            .OnKill([&] { ++callbacks; });
  });
  Frames(5);
  const int sets = target.sets;
  // Releases the only owner; the next update has to notice that the link has expired.
  life.reset();
  Frame();
  // The link is checked before the tween moves, so there is not even one last write.
  EXPECT_EQ(target.sets, sets);
  // Covers all three callbacks, OnKill included: what they refer to may be gone along with the
  // owner.
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillByTargetAndByLinkTouchOnlyTheirOwn) {
  auto lifeA = std::make_shared<int>(0), lifeB = std::make_shared<int>(0);
  // These serve only as addresses that tell one target from another.
  int objA = 0, objB = 0;
  Target a1, a2, b;
  Tween ta1, ta2, tb;
  Frame([&] {
    // This tween has both the target and the link, the next one has the target alone.
    ta1 = LinearTo(a1, 1, 1).SetTarget(&objA).SetLink(LifeToken(lifeA));
    ta2 = LinearTo(a2, 1, 1).SetTarget(&objA);
    tb = LinearTo(b, 1, 1).SetTarget(&objB).SetLink(LifeToken(lifeB));
  });
  EXPECT_TRUE(tweens.IsTweening(&objA));
  EXPECT_EQ(tweens.KillLinked(LifeToken(lifeA)), 1);
  EXPECT_FALSE(ta1.IsActive());
  // The count is 1 because the tween killed through its link no longer belongs to the target.
  // Passing true completes the other one first, so its value jumps to the end.
  EXPECT_EQ(tweens.Kill(&objA, true), 1);
  EXPECT_EQ(a2.value, 1) << "killed with complete = true";
  EXPECT_FALSE(tweens.IsTweening(&objA));
  EXPECT_TRUE(tb.IsActive());
  // Only the third tween is left, untouched by the two kills above.
  EXPECT_EQ(tweens.KillAll(), 1);
  EXPECT_FALSE(tb.IsActive());
}

// ---------------------------------------------------------------- handles and callbacks

TEST_F(TweenTest, StaleHandleCannotTouchTheTweenThatReusedItsSlot) {
  Target a, b;
  Tween old;
  Frame([&] { old = LinearTo(a, 1, 0.1f); });
  Frames(10);  // completed, auto-killed, slot freed
  Tween fresh;
  // The new tween can take over the freed slot, so the old handle must be told apart from it by
  // more than its place.
  Frame([&] { fresh = LinearTo(b, 1, 1.0f); });
  old.Kill();
  old.Pause();
  EXPECT_FALSE(old.IsActive());
  EXPECT_FALSE(old == fresh);
  Frames(2);
  // Neither the kill nor the pause through the old handle may reach the new tween.
  EXPECT_TRUE(fresh.IsPlaying());
  EXPECT_GT(b.sets, 0);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensDuringUpdate) {
  Target first, victim, self, born;
  Tween victimTween, selfTween, bornTween;
  int bornMadeIn = -1;
  Frame([&] {
    LinearTo(first, 1, 0.1f).OnComplete([&] {
      // The first tween was made first and is updated first, so the victim dies before its turn on
      // this frame.
      victimTween.Kill();  // later in this frame's walk
      bornMadeIn = frame;
      bornTween = LinearTo(born, 1, 0.1f).OnComplete(Note("born"));
      // Enough new tweens to need more pool chunks while the walk runs.
      for (int i = 0; i < 600; ++i) tweens.To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f);
    });
    victimTween = LinearTo(victim, 1, 1.0f).OnComplete(Note("victim"));
    // The lambda reads the handle through its reference, after the assignment is done. The loops
    // are endless, so only this kill can end the tween.
    selfTween = LinearTo(self, 1, 0.1f).SetLoops(-1).OnStepComplete([&] { selfTween.Kill(); });
  });
  Frames(6);  // 0.1 s: first completes
  EXPECT_EQ(bornMadeIn, frame);
  EXPECT_EQ(born.sets, 0) << "a tween made in a callback waits for the next frame";
  // Read after the kill, so it must stay the same from here on.
  const int victimSets = victim.sets;
  EXPECT_FALSE(victimTween.IsActive());
  EXPECT_FALSE(selfTween.IsActive());
  Frames(6);
  EXPECT_EQ(victim.sets, victimSets);
  // The new tween runs its 0.1 s in the six frames after the one it was made in. The killed victim
  // leaves no entry.
  EXPECT_EQ(journal, std::vector<std::string>{"born@" + std::to_string(bornMadeIn + 6)});
  // Only the fillers remain, which last 5 s; the four named tweens have completed or been killed.
  EXPECT_EQ(tweens.ActiveCount(), 600);
  tweens.KillAll();
  Frame();
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, KillAllFromACallbackStopsTheRestOfTheFrame) {
  Target a, b;
  Frame([&] {
    // Made before the other one, so that its callback runs while that one still waits for its
    // turn.
    LinearTo(a, 1, 0.1f).OnComplete([&] { tweens.KillAll(); });
    LinearTo(b, 1, 1.0f);
  });
  Frames(5);
  // One frame before the first tween completes; the second has moved on every frame so far.
  const int sets = b.sets;
  Frame();  // a completes first in the walk and kills b before b moves
  EXPECT_EQ(b.sets, sets);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, RestartFromItsOwnCompletionPlaysAgain) {
  Target target;
  Tween t;
  int completions = 0;
  Frame([&] {
    t = LinearTo(target, 1, 0.1f).SetAutoKill(false).OnComplete([&] {
      // Restarts after the first and second completion and stops at the third. Three plays of 0.1
      // s are 18 frames, well within the 40 that run.
      if (++completions < 3) t.Restart();
    });
  });
  Frames(40);
  EXPECT_EQ(completions, 3);
  // After the last completion nothing rewinds the value, so it rests at the end.
  EXPECT_EQ(target.value, 1);
}

}  // namespace
