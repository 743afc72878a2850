// Audio sources in a headless world: one-shots, pause, mute, stop, scheduled
// replacement, and what happens to voices when the source goes away. What
// the world heard is read back from the AudioSystem's recording.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestClips.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using engine::AudioSource;
using engine::AudioSystem;
using namespace audio_test;

namespace {

// One 16-bit step is 1/32768, about 0.00003, so this allows some three steps. Silence is recorded
// exactly and is compared without a tolerance.
constexpr float kPcmTolerance = 1e-4f;  // 16-bit recording
// 44100 / 60 is exactly 735, so steps turn into audio frames without rounding: 30 steps are 22050
// frames.
constexpr int kFramesPerStep = kRate / 60;

class AudioSourceTest : public ::testing::Test {
protected:
  AudioSourceTest() : audio(tw->Emplace<AudioSystem>(tw.world())) {
    // Recording begins before the first step, so index i in Heard() is mixer frame i.
    EXPECT_TRUE(audio.StartRecording(tw.dataDir() / "heard.wav"));
    source = tw->CreateObject("Speaker")->AddComponent<AudioSource>();
  }
  // Left channel of everything mixed so far.
  std::vector<float> Heard() {
    // The recording must be finished before it can be loaded, so a test calls Heard() once, after
    // its last step.
    audio.StopRecording();
    auto clip = engine::AudioClip::Load(tw.dataDir() / "heard.wav");
    EXPECT_TRUE(clip);
    std::vector<float> left;
    // EXPECT_TRUE does not leave the function, so the loop itself guards against a null clip.
    for (long long i = 0; clip && i < clip->samples(); ++i) left.push_back(clip->At(i, 0));
    const long long mixed = audio.mixer().framesMixed();
    EXPECT_EQ((long long)left.size(), mixed) << "the recording holds every mixed frame";
    // Pads a short recording, so the tests can index up to the mixed length and fail on values
    // instead of reading out of bounds.
    left.resize(size_t(mixed), 0.0f);
    return left;
  }

  // Has to stay above `audio`: members are initialized in the order of declaration, and `audio` is
  // a reference to a service that lives in this world.
  testing_support::TestWorld tw;
  AudioSystem& audio;
  AudioSource* source;
};

}  // namespace

TEST_F(AudioSourceTest, OneShotsOnOneSourceOverlapAndFollowItsVolume) {
  auto clip = Constant(0.25f, kRate / 2);
  source->SetVolume(0.8f);
  source->PlayOneShot(clip);
  // 15 steps are 11025 frames, so the first shot covers frames 0 to 22049 and the second 11025 to
  // 33074. Alone they give 0.25 * 0.8 = 0.2 and 0.2 * 0.5 = 0.1, and together 0.3.
  tw.StepFrames(15);
  source->PlayOneShot(clip, 0.5f);
  tw.StepFrames(45);
  auto heard = Heard();
  const int second = 15 * kFramesPerStep;
  EXPECT_NEAR(heard[0], 0.2f, kPcmTolerance);
  EXPECT_NEAR(heard[size_t(second - 1)], 0.2f, kPcmTolerance);
  EXPECT_NEAR(heard[size_t(second)], 0.3f, kPcmTolerance);
  EXPECT_NEAR(heard[kRate / 2 - 1], 0.3f, kPcmTolerance);
  EXPECT_NEAR(heard[kRate / 2], 0.1f, kPcmTolerance);
  EXPECT_EQ(heard[size_t(second + kRate / 2)], 0.0f);
  EXPECT_FALSE(source->isPlaying()) << "one-shots are not the source's track";
}

TEST_F(AudioSourceTest, PauseHoldsTheTrackMuteRunsItSilentlyStopRewindsIt) {
  struct Case {
    const char* name;
    void (*hold)(AudioSource&);
    void (*release)(AudioSource&);
    bool playingWhileHeld;
    long long resumeFrame;  // clip frame heard when released
  };
  // That is 66150 frames. The release comes at frame 44100, where a paused track goes on from
  // 22050, a muted one has reached 44100, and a stopped one starts again from 0. With a clip of
  // 0.5 s all three would fall on frame 0.
  const long long length = kRate * 3 / 2;  // 1.5 s, so each case resumes elsewhere
  const Case cases[] = {
      {"pause", [](AudioSource& s) { s.Pause(); }, [](AudioSource& s) { s.UnPause(); }, false, kRate / 2},
      {"mute", [](AudioSource& s) { s.SetMute(true); }, [](AudioSource& s) { s.SetMute(false); }, true, kRate},
      {"stop", [](AudioSource& s) { s.Stop(); }, [](AudioSource& s) { s.Play(); }, false, 0},
  };
  for (const Case& c : cases) {
    // Hides the fixture's world, so each case has its own clock starting at 0 and its own
    // recording.
    testing_support::TestWorld tw;
    auto& audio = tw->Emplace<AudioSystem>(tw.world());
    ASSERT_TRUE(audio.StartRecording(tw.dataDir() / "heard.wav"));
    auto* s = tw->CreateObject("Speaker")->AddComponent<AudioSource>();
    s->SetClip(Ramp(length));
    s->SetLoop(true);
    s->Play();
    tw.StepFrames(30);
    c.hold(*s);
    // A muted track still counts as playing; a paused or stopped one does not.
    EXPECT_EQ(s->isPlaying(), c.playingWhileHeld) << c.name;
    tw.StepFrames(30);
    c.release(*s);
    EXPECT_TRUE(s->isPlaying()) << c.name;
    tw.StepFrames(30);
    audio.StopRecording();
    auto heard = engine::AudioClip::Load(tw.dataDir() / "heard.wav");
    ASSERT_TRUE(heard);
    ASSERT_EQ(heard->samples(), 90 * kFramesPerStep);
    EXPECT_NEAR(heard->At(kRate / 2 - 1, 0), RampValue(kRate / 2 - 1, length), kPcmTolerance) << c.name;
    // The whole held half second must be exactly zero, from its first frame on.
    for (long long i = kRate / 2; i < kRate; ++i) ASSERT_EQ(heard->At(i, 0), 0.0f) << c.name << " " << i;
    EXPECT_NEAR(heard->At(kRate, 0), RampValue(c.resumeFrame, length), kPcmTolerance) << c.name;
    // A second point 100 frames later shows that the track runs on from where it resumed.
    EXPECT_NEAR(heard->At(kRate + 100, 0), RampValue(c.resumeFrame + 100, length), kPcmTolerance) << c.name;
  }
}

TEST_F(AudioSourceTest, AScheduledTrackReplacesASoundingOneOnItsFrame) {
  source->SetClip(Constant(0.25f, kRate));
  source->SetLoop(true);
  source->Play();
  tw.StepFrames(10);
  // 10 steps have mixed 7350 frames, so the start falls about frame 29400, well within the 36750
  // frames mixed in all.
  const double at = audio.dspTime() + 0.5;
  // The old voice must keep its own clip: 0.25 is still expected up to the frame before the new
  // start.
  source->SetClip(Constant(0.5f, kRate));
  source->PlayScheduled(at);
  EXPECT_TRUE(source->isPlaying()) << "scheduled counts as playing";
  tw.StepFrames(40);
  auto heard = Heard();
  const long long frame = audio.mixer().FrameAt(at);
  EXPECT_NEAR(heard[size_t(frame - 1)], 0.25f, kPcmTolerance);
  EXPECT_NEAR(heard[size_t(frame)], 0.5f, kPcmTolerance);
}

TEST_F(AudioSourceTest, SchedulingOverAPausedTrackDropsItAtOnce) {
  source->SetClip(Constant(0.25f, kRate));
  source->SetLoop(true);
  source->Play();
  tw.StepFrames(10);
  source->Pause();
  // PlayScheduled has to end the pause for the new track without letting the old one be heard
  // again.
  const double at = audio.dspTime() + 0.5;
  source->SetClip(Constant(0.5f, kRate));
  source->PlayScheduled(at);
  tw.StepFrames(40);
  auto heard = Heard();
  const long long frame = audio.mixer().FrameAt(at);
  EXPECT_EQ(heard[size_t(frame - 1)], 0.0f);
  // The first frame after the pause. Together with the last frame before the new start it checks
  // both ends of the gap.
  EXPECT_EQ(heard[size_t(10 * kFramesPerStep)], 0.0f);
  EXPECT_NEAR(heard[size_t(frame)], 0.5f, kPcmTolerance);
}

TEST_F(AudioSourceTest, AClipThatDoesNotLoopEndsThePlaying) {
  source->SetClip(Constant(0.5f, 1000));
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // Two steps mix 1470 frames, more than the clip's 1000, so the track ends without a call to
  // Stop.
  tw.StepFrames(2);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DestroyingOrDeactivatingTheSourceStopsItsVoices) {
  for (bool destroy : {true, false}) {
    source->SetClip(Constant(0.5f, kRate));
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(Constant(0.25f, kRate));
    tw.StepFrames(2);
    // The looping track and the one-shot are two separate voices, and both must go with the
    // source.
    ASSERT_EQ(audio.mixer().activeVoiceCount(), 2);
    if (destroy) tw->Destroy(source->gameObject());
    else source->gameObject()->SetActive(false);
    // The count is read after one more step, so this does not require the voices to end within the
    // call itself.
    tw.StepFrames(1);
    EXPECT_EQ(audio.mixer().activeVoiceCount(), 0) << (destroy ? "destroy" : "deactivate");
    // The old source may be gone by now, so the second round needs a new one.
    source = tw->CreateObject("Speaker")->AddComponent<AudioSource>();
  }
}

TEST_F(AudioSourceTest, ACloneCarriesTheSettingsButNotThePlaying) {
  auto clip = Constant(0.5f, kRate);
  source->SetClip(clip);
  source->SetLoop(true);
  source->SetVolume(0.3f);
  source->Play();
  // Cloned while the original is playing, since that is when its voice could wrongly be taken
  // over.
  auto* copy = tw->Clone(*source->gameObject())->GetComponent<AudioSource>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->clip(), clip);
  EXPECT_TRUE(copy->loop());
  EXPECT_FLOAT_EQ(copy->volume(), 0.3f);
  EXPECT_FALSE(copy->isPlaying());
  copy->Play();
  // Stopping the original must leave the copy playing, so the two may not share a voice.
  source->Stop();
  EXPECT_TRUE(copy->isPlaying());
}

TEST_F(AudioSourceTest, EachRequestIsReportedToTheObserver) {
  std::vector<engine::AudioEvent> events;
  audio.onEvent = [&](const engine::AudioEvent& e) { events.push_back(e); };
  source->SetClip(Constant(0.5f, kRate));
  // Moves the audio clock to 1/60 s. No step follows, so an immediate request is stamped 1/60,
  // while a scheduled one carries the time it asked for.
  tw.StepFrames(1);
  source->PlayScheduled(0.5);
  source->SetMute(true);
  source->Pause();
  source->PlayOneShot(Constant(0.5f, 10));
  using Kind = engine::AudioEvent::Kind;
  // Four events for five calls: SetClip is not reported.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::Play);
  EXPECT_DOUBLE_EQ(events[0].at, 0.5);
  EXPECT_EQ(events[0].source, source);
  EXPECT_EQ(events[1].kind, Kind::Mute);
  EXPECT_EQ(events[2].kind, Kind::Pause);
  EXPECT_EQ(events[3].kind, Kind::OneShot);
  EXPECT_DOUBLE_EQ(events[3].at, 1.0 / 60.0);
}

TEST(AudioSourceWithoutAudio, KeepsItsSettingsAndPlaysNothing) {
  // No AudioSystem is added to this world, so Play and PlayOneShot have nothing to play through
  // and must simply do nothing.
  testing_support::TestWorld tw;
  auto* s = tw->CreateObject("Speaker")->AddComponent<AudioSource>();
  s->SetClip(Constant(0.5f, 100));
  s->SetVolume(2.0f);
  s->Play();
  s->PlayOneShot(s->clip());
  tw.StepFrames(1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->volume(), 1.0f) << "volume is clamped to [0, 1]";
}
