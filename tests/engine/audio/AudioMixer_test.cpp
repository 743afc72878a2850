// The mixer: sums, sample-exact starts and stops, loops, resampling, groups,
// and the limiter that keeps the sum under its ceiling.
#include "engine/audio/AudioMixer.h"
#include "tests/engine/audio/AudioTestClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using engine::AudioMixer;
using namespace audio_test;

namespace {

// Mixes `frames` frames in blocks of `block` and returns the left channel
// (after checking the right one equals it when `mono`).
std::vector<float> MixLeft(AudioMixer& mixer, int frames, int block, bool mono = true) {
  // One block of interleaved stereo is reused for each call, and the last call asks only for what
  // remains: 2000 frames by 333 are six full blocks and one of 2. The mixer keeps its position, so
  // a second MixLeft on it carries on where the first stopped.
  std::vector<float> left, buf(size_t(block) * 2);
  while (frames > 0) {
    int n = std::min(block, frames);
    mixer.Mix(buf.data(), n);
    for (int i = 0; i < n; ++i) {
      left.push_back(buf[size_t(2 * i)]);
      if (mono) {
        EXPECT_EQ(buf[size_t(2 * i)], buf[size_t(2 * i + 1)]);
      }
    }
    frames -= n;
  }
  return left;
}

// Returns -1 when all is silent. To find where a voice starts, its clip must open with a nonzero
// sample, as Constant with a nonzero level does; a clip opening with zero would seem to start
// late.
int FirstNonZero(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != 0.0f) return int(i);
  return -1;
}

}  // namespace

// The first voice covers frames 0 to 999 and the second 500 to 1499, so they add up to 0.75 in
// between, low enough for the limiter to leave alone. Voices that have ended no longer count as
// active.
TEST(AudioMixer, OverlappingVoicesAreBothHeard) {
  AudioMixer mixer(kRate);
  mixer.StartVoice({Constant(0.25f, 1000), 0, 1.0f, false, 0});
  mixer.StartVoice({Constant(0.5f, 1000), 0, 1.0f, false, 500});
  // With blocks of 333 the changes at 500, 1000 and 1500 all fall inside a block, not at its edge.
  auto out = MixLeft(mixer, 2000, 333);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[499], 0.25f);
  EXPECT_FLOAT_EQ(out[500], 0.75f);
  EXPECT_FLOAT_EQ(out[999], 0.75f);
  EXPECT_FLOAT_EQ(out[1000], 0.5f);
  EXPECT_FLOAT_EQ(out[1499], 0.5f);
  EXPECT_EQ(out[1500], 0.0f);
  EXPECT_EQ(mixer.activeVoiceCount(), 0);
}

TEST(AudioMixer, AScheduledStartLandsOnItsExactFrame) {
  struct Case {
    double at;  // audio-clock seconds
    int block;  // frames per Mix call
  };
  // At 44100 Hz, 1/3 s is frame 14700, exactly 20 blocks of 735, so that start falls on a block
  // edge. Frame 22050 in blocks of 1000 and frame 12345 in blocks of 97 fall inside one.
  for (Case c : {Case{0.0, 64}, Case{1.0 / 3.0, 735}, Case{0.5, 1000}, Case{12345.0 / kRate, 97}, Case{0.25, 1}}) {
    AudioMixer mixer(kRate);
    long long frame = mixer.FrameAt(c.at);
    int voice = mixer.StartVoice({Constant(0.5f, 100), 0, 1.0f, false, frame});
    EXPECT_TRUE(mixer.IsVoiceActive(voice)) << "a pending voice counts as active";
    // The 200 extra frames hold the 100-frame clip and 100 frames of silence after it, so the end
    // can be checked too.
    auto out = MixLeft(mixer, int(frame) + 200, c.block);
    EXPECT_EQ(FirstNonZero(out), int(frame)) << "at " << c.at << " block " << c.block;
    EXPECT_FLOAT_EQ(out[size_t(frame + 99)], 0.5f);
    EXPECT_EQ(out[size_t(frame + 100)], 0.0f);
  }
}

TEST(AudioMixer, ALoopWrapsWithoutAGapOrARepeatedFrame) {
  const long long length = 1000;  // not a multiple of the block
  AudioMixer mixer(kRate);
  int voice = mixer.StartVoice({Ramp(length), 0, 1.0f, true, 0});
  // 4500 frames are four and a half passes, which leaves the voice at clip frame 500 for the
  // second part of the test.
  auto out = MixLeft(mixer, 4500, 735);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], RampValue((long long)i % length, length)) << i;
  EXPECT_TRUE(mixer.IsVoiceActive(voice));

  // From clip frame 500 there are 500 frames left, so output 499 is clip frame 999 and output 500
  // is silent. Clearing the loop must neither cut the current pass short nor let another begin.
  mixer.SetVoiceLoop(voice, false);  // ends at the next end of the clip
  out = MixLeft(mixer, 1000, 735);
  EXPECT_EQ(out[499], RampValue(999, length));
  EXPECT_EQ(out[500], 0.0f);
  EXPECT_FALSE(mixer.IsVoiceActive(voice));
}

TEST(AudioMixer, AClipAtAnotherRateIsInterpolated) {
  AudioMixer mixer(kRate);
  const long long length = 400;
  // At half the mixer's rate each clip frame spans two output frames: output 2k falls on clip
  // frame k, and output 2k + 1 halfway to the next.
  mixer.StartVoice({Ramp(length, kRate / 2), 0, 1.0f, true, 0});
  // One pass is 800 output frames; the 10 more reach into the second pass, so the wrap is heard.
  auto out = MixLeft(mixer, 2 * int(length) + 10, 128);
  for (long long k = 0; k + 1 < length; ++k) {
    ASSERT_FLOAT_EQ(out[size_t(2 * k)], RampValue(k, length));
    ASSERT_FLOAT_EQ(out[size_t(2 * k + 1)], 0.5f * (RampValue(k, length) + RampValue(k + 1, length)));
  }
  // Looping interpolates across the wrap towards the first frame.
  EXPECT_FLOAT_EQ(out[size_t(2 * length - 1)], 0.5f * (RampValue(length - 1, length) + RampValue(0, length)));
  // Output 800 is the first frame of the second pass. A position that was rounded at the wrap
  // would miss it.
  EXPECT_FLOAT_EQ(out[size_t(2 * length)], RampValue(0, length));
}

TEST(AudioMixer, StereoClipsKeepTheirChannels) {
  AudioMixer mixer(kRate);
  // Two stereo frames of (0.5, -0.25). At volume 0.5 they come out as (0.25, -0.125), and out[4]
  // is the left value of the third frame, just past the end.
  auto clip = std::make_shared<const engine::AudioClip>("stereo", 2, kRate, std::vector<float>{0.5f, -0.25f, 0.5f, -0.25f});
  mixer.StartVoice({clip, 0, 0.5f, false, 0});
  float out[8];
  mixer.Mix(out, 4);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], -0.125f);
  EXPECT_EQ(out[4], 0.0f);
}

TEST(AudioMixer, AStopAtAFrameHandsOverToTheNextVoiceOnThatFrame) {
  AudioMixer mixer(kRate);
  int a = mixer.StartVoice({Constant(0.25f, 50000), 0, 1.0f, true, 0});
  // The stop frame itself is no longer heard: 999 is the last frame of the old voice and 1000 the
  // first of the new one. One frame of overlap would give 0.75 there, and a gap would give 0.
  // Frame 1000 also lies inside a block of 300.
  mixer.StopVoiceAt(a, 1000);
  mixer.StartVoice({Constant(0.5f, 50000), 0, 1.0f, true, 1000});
  auto out = MixLeft(mixer, 2000, 300);
  EXPECT_FLOAT_EQ(out[999], 0.25f);
  EXPECT_FLOAT_EQ(out[1000], 0.5f);
  EXPECT_FALSE(mixer.IsVoiceActive(a));
}

TEST(AudioMixer, APausedGroupHoldsItsPlaceAndAMutedOneRunsOnSilently) {
  struct Case {
    const char* name;
    bool pause;               // else mute
    long long resumeAt;       // clip frame heard after release
  };
  // Longer than the 900 frames mixed, so the voice cannot end by itself during the test.
  const long long length = 100000;
  // 300 frames are heard and 300 are held. A paused voice goes on from clip frame 300, while a
  // muted one has moved on to 600.
  for (Case c : {Case{"pause", true, 300}, Case{"mute", false, 600}}) {
    AudioMixer mixer(kRate);
    int group = mixer.CreateGroup();
    mixer.StartVoice({Ramp(length), group, 1.0f, false, 0});
    auto before = MixLeft(mixer, 300, 300);
    if (c.pause) mixer.SetGroupPaused(group, true);
    else mixer.SetGroupMute(group, true);
    auto held = MixLeft(mixer, 300, 300);
    if (c.pause) mixer.SetGroupPaused(group, false);
    else mixer.SetGroupMute(group, false);
    auto after = MixLeft(mixer, 300, 300);
    EXPECT_EQ(before[299], RampValue(299, length)) << c.name;
    // Silence is exact from the first held frame, with no fade.
    EXPECT_EQ(FirstNonZero(held), -1) << c.name;
    EXPECT_EQ(after[0], RampValue(c.resumeAt, length)) << c.name;
  }
}

TEST(AudioMixer, GroupVolumeScalesEveryVoiceAndDestroyingTheGroupEndsThem) {
  AudioMixer mixer(kRate);
  int group = mixer.CreateGroup();
  mixer.StartVoice({Constant(0.5f, 1000), group, 1.0f, false, 0});
  mixer.StartVoice({Constant(0.5f, 1000), group, 0.5f, false, 0});
  mixer.StartVoice({Constant(0.1f, 1000), 0, 1.0f, false, 0});
  // Set after the voices have started, so it must act on running voices. They give 0.5 * 0.5 =
  // 0.25 and 0.5 * 0.5 * 0.5 = 0.125; the 0.1 voice is in group 0 and keeps its level.
  mixer.SetGroupVolume(group, 0.5f);
  EXPECT_FLOAT_EQ(MixLeft(mixer, 10, 10)[0], 0.25f + 0.125f + 0.1f);
  mixer.DestroyGroup(group);
  // The group's two voices are gone at once, before any further Mix call.
  EXPECT_EQ(mixer.activeVoiceCount(), 1);
  // StartVoice answers 0 when it starts nothing, so 0 is not a usable voice number.
  EXPECT_EQ(mixer.StartVoice({Constant(0.5f, 10), group, 1.0f, false, 0}), 0) << "no voices in a destroyed group";
}

// ---------------------------------------------------------------- the limiter

namespace {
// Looks at frames from `from` up to but not including `to`. An end past the data is cut to its
// size, so the defaults cover everything, and an empty range gives 0.
float Peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  float peak = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}
}  // namespace

TEST(AudioMixer, TwoFullScaleVoicesAtOnceNeverPassTheCeiling) {
  // Two crashes on one frame: a full-scale tone and a full-scale constant,
  // summing to twice full scale, mixed in blocks that split the peaks.
  AudioMixer mixer(kRate);
  mixer.StartVoice({Sine(1.0f, 97, kRate / 2), 0, 1.0f, false, 0});
  // Covers frames 100 to 11124. After that the tone goes on alone, still at full scale and so
  // still above the ceiling.
  mixer.StartVoice({Constant(1.0f, kRate / 4), 0, 1.0f, false, 100});
  auto out = MixLeft(mixer, kRate / 2, 333);
  EXPECT_LE(Peak(out), AudioMixer::kLimiterCeiling);
  EXPECT_LE(AudioMixer::kLimiterCeiling, std::pow(10.0f, -1.0f / 20)) << "at or under -1 dBFS";
  // A mixer that simply turned everything down would pass the upper bound, so the peak must also
  // come close to it.
  EXPECT_GT(Peak(out), 0.95f * AudioMixer::kLimiterCeiling) << "limited, not silenced";
}

TEST(AudioMixer, AQuietVoicePassesUnchangedBeforeAndSoonAfterALoudOne) {
  const long long length = kRate * 3;
  auto quiet = Sine(0.3f, 440, length);
  AudioMixer mixer(kRate);
  mixer.StartVoice({quiet, 0, 1.0f, false, 0});
  mixer.StartVoice({Constant(1.0f, kRate / 10), 0, 1.0f, false, kRate});  // 1.0 s to 1.1 s
  auto out = MixLeft(mixer, int(length), 512);
  const float* in = quiet->floatData();
  // Exact up to the last frame before the loud voice, so the gain may not drop even one frame
  // early.
  for (long long i = 0; i < kRate; ++i) ASSERT_EQ(out[size_t(i)], in[i]) << "frame " << i << ", before the loud one";
  EXPECT_LE(Peak(out, kRate, kRate + kRate / 10), AudioMixer::kLimiterCeiling);
  // Back within 0.1 dB a little after it, and exactly unity well before the end.
  for (long long i = kRate + kRate / 2; i < kRate * 2; ++i)
    ASSERT_NEAR(out[size_t(i)], in[i], 0.012f * std::fabs(in[i]) + 1e-6f) << "frame " << i;
  // The gain has to return to exactly 1. One that only crept towards 1 would fail here.
  for (long long i = kRate * 2 + kRate / 2; i < length; ++i) ASSERT_EQ(out[size_t(i)], in[i]) << "frame " << i;
}

TEST(AudioMixer, TheLimitedMixIsTheSameHoweverItIsBlocked) {
  // Each run builds its own mixer, so no limiter gain carries over from the run before. The sum
  // can reach 1.8 in frames 4000 to 18699 and 1.7 in frames 20000 to 22999, so the limiter has to
  // work twice.
  auto mix = [](int block) {
    AudioMixer mixer(kRate);
    mixer.StartVoice({Sine(0.9f, 220, kRate), 0, 1.0f, false, 0});
    mixer.StartVoice({Sine(0.9f, 331, kRate / 3), 0, 1.0f, false, 4000});
    mixer.StartVoice({Constant(0.8f, 3000), 0, 1.0f, false, 20000});
    return MixLeft(mixer, kRate, block);
  };
  const auto reference = mix(kRate);
  // Compared bit for bit, so the limiter must carry its state across Mix calls and may not decide
  // a gain per block. Blocks of 97 and 4096 do not divide 44100 and end in a short one.
  for (int block : {1, 97, 735, 4096}) EXPECT_EQ(mix(block), reference) << "blocks of " << block;
}

TEST(AudioMixer, TheClockCountsMixedFrames) {
  AudioMixer mixer(kRate);
  // 22050 frames are 21 blocks of 1024 and one of 546, so the clock must count the frames asked
  // for. It also runs with no voice playing.
  MixLeft(mixer, kRate / 2, 1024);
  EXPECT_EQ(mixer.framesMixed(), kRate / 2);
  EXPECT_DOUBLE_EQ(mixer.dspTime(), 0.5);
}

TEST(AudioMixer, AdvancingWhereNobodyListensLeavesEveryVoiceWhereMixingWould) {
  // Same-rate and resampled voices, one looping, one scheduled, one stopped
  // at a frame: advanced through the first part and then mixed, they sound
  // frame for frame as a mixer that mixed all along, and each ends on the
  // same block.
  auto start = [](AudioMixer& mixer) {
    // Under the limiter's ceiling together (at most 0.8).
    mixer.StartVoice({Ramp(9000), 0, 0.4f, false, 0});
    // 3001 frames at 22050 Hz last 6002 output frames, so this loop wraps several times, at points
    // that do not match the 735-frame blocks.
    mixer.StartVoice({Ramp(3001, 22050), 0, 0.3f, true, 0});
    // 5000 frames at 48000 Hz last 4593.75 output frames, so this voice ends between two output
    // frames, near frame 7094.
    mixer.StartVoice({Ramp(5000, 48000), 0, 0.2f, false, 2500});
    int stopped = mixer.StartVoice({Ramp(40000), 0, 0.1f, false, 100});
    mixer.StopVoiceAt(stopped, 17000);
  };
  // The lengths stop at different moments: nothing skipped, the third voice still pending, that
  // voice already over, one frame before the stop at 17000, and a point where only the loop is
  // left.
  for (int advanced : {0, 735, 7350, 16999, 30000}) {
    AudioMixer mixed(kRate), skipped(kRate);
    start(mixed);
    start(skipped);
    std::vector<float> buf(735 * 2);
    for (int done = 0; done < advanced; done += 735) {
      const int n = std::min(735, advanced - done);
      mixed.Mix(buf.data(), n);
      skipped.Advance(n);
      // Checked after each block, because Advance must drop an ended voice in the same block as
      // Mix does.
      ASSERT_EQ(skipped.activeVoiceCount(), mixed.activeVoiceCount()) << "after " << done + n << " frames";
    }
    EXPECT_EQ(skipped.framesMixed(), mixed.framesMixed());
    // Exact equality means that the fractional positions of resampled voices must match too, not
    // just whole frames.
    EXPECT_EQ(MixLeft(skipped, 40000, 735), MixLeft(mixed, 40000, 735)) << "advanced " << advanced << " frames";
  }
}
