// The sound manager: catalogue filling, the music that is not restarted, the
// music start on the audio clock, effects now and after a game-time wait,
// the log lines and the sound trace. What was heard is read back from the
// AudioSystem's recording of the headless world.
#include "game/core/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Assets.h"
#include "game/core/SoundManagerBuilder.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Kavuri::Pondra::SoundManager;
using engine::AudioClip;
using engine::AudioClipPtr;

namespace {

constexpr int kRate = 44100;
// 44100 / 60 is exactly 735 sample frames for each world step, so positions worked out from steps
// stay whole numbers.
constexpr int kFramesPerStep = kRate / 60;
// One 16-bit step is about 0.00003, so this allows roughly three of them.
constexpr float kPcmTolerance = 1e-4f;  // 16-bit recording
constexpr long long kTrackFrames = 3 * kRate;

// Frame i of a ramp clip holds RampValue(i): the value tells the position.
float RampValue(long long i) { return 0.1f + 0.8f * float(i % kTrackFrames) / float(kTrackFrames); }
// The sample expected when the music stands at this position. At a volume of 0.4 neighbouring
// frames differ by about 0.0000024, so the tolerance tells positions apart to about 41 frames,
// just under a millisecond.
float Music(long long position) { return SoundManager::normalVolume * RampValue(position); }

// The ramp runs from 0.1 to almost 0.9 and never touches zero, so a sample of exactly 0 in a
// recording means that no music was sounding.
AudioClipPtr Ramp(std::string name) {
  std::vector<float> s(static_cast<size_t>(kTrackFrames));
  for (long long i = 0; i < kTrackFrames; ++i) s[size_t(i)] = RampValue(i);
  return std::make_shared<const AudioClip>(std::move(name), 1, kRate, std::move(s));
}

// A level that stays the same for the whole clip makes overlaps readable: 0.5 and 0.25 heard
// together give 0.75.
AudioClipPtr Constant(std::string name, float level, long long frames) {
  return std::make_shared<const AudioClip>(std::move(name), 1, kRate, std::vector<float>(size_t(frames), level));
}

// Both tracks hold the same samples, so a recording tells positions, not tracks; the tests tell
// tracks apart by clip pointer or by id. Objects at this level are built from top to bottom, so
// the clips have to stand above the lists that copy them.
const AudioClipPtr kTitle = Ramp("title");
const AudioClipPtr kMatching = Ramp("matching");
const AudioClipPtr kButton = Constant("button", 0.5f, kRate / 4);
const AudioClipPtr kGrab = Constant("matching_grab", 0.25f, kRate / 4);

const std::vector<SoundManager::Sound> kBgms = {{"title", kTitle}, {"matching", kMatching}};
const std::vector<SoundManager::Sound> kSounds = {{"button", kButton}, {"matching_grab", kGrab}};

// A headless world recording what it hears, with a sound manager built as
// the boot scene builds it and past its first frame.
struct Stage {
  explicit Stage(std::vector<SoundManager::Sound> bgms = kBgms, std::vector<SoundManager::Sound> sounds = kSounds)
      : audio(tw->Emplace<engine::AudioSystem>(tw.world())) {
    // Recording begins before the first step, so an index into the recording is also the mixer's
    // frame count.
    EXPECT_TRUE(audio.StartRecording(tw.dataDir() / "heard.wav"));
    tw->RegisterTemplate("SoundManager", [bgms, sounds](engine::World&, engine::GameObject& root) {
      // This source is added ahead of the manager so that it is the first on the object;
      // musicSource() relies on that.
      root.AddComponent<engine::AudioSource>();
      auto* m = root.AddComponent<SoundManager>();
      m->bgms = bgms;
      m->sounds = sounds;
    });
    sm = tw->Instantiate("SoundManager")->GetComponent<SoundManager>();
    // One frame is run after the lists are set, so the tests meet a manager that has had its first
    // frame.
    tw.StepFrames(1);
  }

  engine::AudioSource& musicSource() { return *sm->gameObject()->GetComponents<engine::AudioSource>().at(0); }
  // Counts sample frames, not world steps: it grows by 735 for a step and names the next frame to
  // be mixed.
  long long frame() const { return audio.mixer().framesMixed(); }

  // Left channel of everything mixed so far; ends the recording.
  std::vector<float> Heard() {
    // The recording ends here, so a test calls this once, after its last step.
    audio.StopRecording();
    auto clip = AudioClip::Load(tw.dataDir() / "heard.wav");
    EXPECT_TRUE(clip);
    std::vector<float> left;
    for (long long i = 0; clip && i < clip->samples(); ++i) left.push_back(clip->At(i, 0));
    EXPECT_EQ((long long)left.size(), frame()) << "the recording holds every mixed frame";
    // If the recording is short, the check above reports it and the zeros added here keep the
    // tests' indexes inside the vector.
    left.resize(size_t(frame()), 0.0f);
    return left;
  }

  std::vector<nlohmann::json> SoundTrace(const std::string& op) const {
    std::vector<nlohmann::json> out;
    // A line without an op reads as an empty string and is skipped, where get would throw.
    for (auto& line : tw.TraceOf("sound"))
      if (line.value("op", "") == op) out.push_back(line);
    return out;
  }

  // Members are initialised in the order of declaration. The world has to come first because audio
  // is created inside it.
  testing_support::TestWorld tw;
  engine::AudioSystem& audio;
  SoundManager* sm;
};

}  // namespace

TEST(SoundManager, TheTrackPlayingIsNotRestartedWhilePlayingOrMutedButIsAfterPauseOrStop) {
  struct Case {
    const char* name;
    void (*before)(SoundManager&);  // null: asked again before it has started
    bool restarted;
    bool muted = false;
  };
  const Case cases[] = {
      {"playing", [](SoundManager&) {}, false},
      {"waiting for its start", nullptr, false},
      {"muted", [](SoundManager& sm) { sm.muteBGM(); }, false, true},
      {"paused", [](SoundManager& sm) { sm.pauseBGM(); }, true},
      {"stopped", [](SoundManager& sm) { sm.stopBGM(); }, true},
  };
  for (const Case& c : cases) {
    Stage s;
    // Half a second is 22050 frames, so this is the frame in which the delayed start must fall.
    const long long firstStart = s.frame() + kRate / 2;
    s.sm->playBGM("title", 0.5f);
    if (c.before) {
      // Sixty steps are 1 s: half is spent waiting for the start and half playing, which leaves
      // the track at position 22050.
      s.tw.StepFrames(60);  // it has run for half a second
      c.before(*s.sm);
    }
    // The frame in which a second start would fall. In the case with no steps in between it equals
    // firstStart.
    const long long restart = s.frame() + kRate / 2;
    s.sm->playBGM("title", 0.5f);
    s.tw.StepFrames(60);
    EXPECT_TRUE(s.musicSource().isPlaying()) << c.name;
    // Runs in all cases, but matters for the muted one: the six steps after it put audible music
    // at the end of the recording.
    s.sm->unmuteBGM();
    s.tw.StepFrames(6);
    auto heard = s.Heard();

    // For the case still waiting for its start this count is the evidence, since both requests
    // would have started the music in the same frame and sound alike.
    EXPECT_EQ(s.SoundTrace("bgm_play").size(), c.restarted ? 2u : 1u) << c.name;
    // Ten frames past the possible restart. A restarted track is at position 10, about 0.040; one
    // that ran on for the second between the requests is at 44110, about 0.147.
    const long long probe = restart + 10;
    if (c.restarted) {
      EXPECT_EQ(heard[size_t(restart - 1)], 0.0f) << c.name;
      EXPECT_NEAR(heard[size_t(probe)], Music(10), kPcmTolerance) << c.name;
    } else if (c.muted) {
      EXPECT_EQ(heard[size_t(probe)], 0.0f) << "muted, running silently";
      const long long last = (long long)heard.size() - 1;
      // The track went on while it was muted, so its position still counts from the first start,
      // not from the unmuting.
      EXPECT_NEAR(heard[size_t(last)], Music(last - firstStart), kPcmTolerance) << "unmuted where it had got to";
    } else {
      EXPECT_NEAR(heard[size_t(probe)], Music(probe - firstStart), kPcmTolerance) << c.name;
    }
  }
}

TEST(SoundManager, AnotherTrackReplacesThePlayingOneAtItsScheduledStart) {
  Stage s;
  const long long firstStart = s.frame() + kRate / 2;
  s.sm->playBGM("title", 0.5f);
  s.tw.StepFrames(60);
  const long long start = s.frame() + kRate / 2;
  s.sm->playBGM("matching", 0.5f);
  // The source holds the new clip at once, yet the old track must be heard up to the frame before
  // the new start.
  EXPECT_EQ(s.musicSource().clip(), kMatching);
  s.tw.StepFrames(40);
  auto heard = s.Heard();
  // The old track has reached position 44099 here, about 0.147; one frame later the new one begins
  // at 0.04.
  EXPECT_NEAR(heard[size_t(start - 1)], Music(start - 1 - firstStart), kPcmTolerance);
  EXPECT_NEAR(heard[size_t(start)], Music(0), kPcmTolerance);
}

TEST(SoundManager, TheMusicStartsHalfASecondLaterOnTheAudioClockWhateverTheTimeScale) {
  // A scale of 0 stops game time altogether, so a start timed by it would not come at all.
  for (double timeScale : {1.0, 0.25, 0.0, 3.0}) {
    Stage s;
    s.tw->time().timeScale = timeScale;
    s.tw.StepFrames(7);
    const double now = s.audio.dspTime();
    s.sm->playBGM("title", 0.5f);
    s.tw.StepFrames(45);
    auto heard = s.Heard();

    auto plays = s.SoundTrace("bgm_play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["id"], "title");
    EXPECT_NEAR(plays[0]["at"].get<double>(), now + 0.5, 1e-9) << timeScale;
    // Turns seconds into a frame index. Rounding guards against a product that lands just below a
    // whole number: 0.63333 s is frame 27930, and cutting off could give 27929.
    const size_t start = size_t(std::llround((now + 0.5) * kRate));
    EXPECT_EQ(heard[start - 1], 0.0f) << timeScale;
    EXPECT_NEAR(heard[start], Music(0), kPcmTolerance) << timeScale;
    EXPECT_TRUE(s.musicSource().loop());
    EXPECT_FLOAT_EQ(s.musicSource().volume(), 0.4f);
  }
}

TEST(SoundManager, EffectsOverlapOnTheEffectsSource) {
  Stage s;
  s.sm->playSE("button", 1.0f);
  s.tw.StepFrames(3);
  // The next frame to be mixed, where the second effect begins. The button lasts a quarter of a
  // second, 15 steps, so after 3 steps it is still sounding.
  const size_t second = size_t(s.frame());
  s.sm->playSE("matching_grab", 1.0f);
  s.tw.StepFrames(20);
  auto heard = s.Heard();
  EXPECT_NEAR(heard[second - 1], 0.5f, kPcmTolerance);
  EXPECT_NEAR(heard[second], 0.75f, kPcmTolerance);
  auto ses = s.SoundTrace("se_play");
  ASSERT_EQ(ses.size(), 2u);
  EXPECT_EQ(ses[0]["id"], "button");
  EXPECT_EQ(ses[1]["id"], "matching_grab");
  // The music source from the template and one more for the effects; two effects at once do not
  // add a third.
  EXPECT_EQ(s.sm->gameObject()->GetComponents<engine::AudioSource>().size(), 2u);
  EXPECT_FLOAT_EQ(s.sm->gameObject()->GetComponents<engine::AudioSource>()[1]->spatialBlend, 0.0f);
}

TEST(SoundManager, ADelayedEffectWaitsGameTimeAndLooksAtItsSwitchAgain) {
  struct Case {
    double timeScale;
    bool switchOffDuringWait;
    int framesToPlay;  // frames after the request; -1: never
  };
  // One second of game time is 60 frames at normal speed, 120 at half and 30 at double. The last
  // case turns the switch off ten frames into the wait.
  for (Case c : {Case{1.0, false, 60}, Case{0.5, false, 120}, Case{2.0, false, 30}, Case{1.0, true, -1}}) {
    Stage s;
    s.tw->time().timeScale = c.timeScale;
    const long long requestFrame = s.tw->time().frameCount;
    s.sm->playSEDelay("button", 1.0f, 1.0f);
    s.tw.StepFrames(10);
    if (c.switchOffDuringWait) s.sm->isSEOn = false;
    // With the ten frames before, 150 have run, which is past the longest wait of 120.
    s.tw.StepFrames(140);
    auto ses = s.SoundTrace("se_play");
    if (c.framesToPlay < 0) {
      EXPECT_TRUE(ses.empty());
      auto heard = s.Heard();
      EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](float v) { return v == 0.0f; }));
      continue;
    }
    ASSERT_EQ(ses.size(), 1u) << c.timeScale;
    EXPECT_EQ(ses[0]["f"].get<long long>() - requestFrame, c.framesToPlay) << c.timeScale;
  }
}

TEST(SoundManager, WithItsSwitchOffEffectsAreNeitherPlayedNorTraced) {
  Stage s;
  s.sm->isSEOn = false;
  s.sm->playSE("button", 1.0f);
  s.sm->playSEDelay("button", 0.1f, 1.0f);
  // The 0.1 s delay is 6 frames, so 20 are enough for an effect that had merely been put off to
  // show in the trace.
  s.tw.StepFrames(20);
  EXPECT_TRUE(s.SoundTrace("se_play").empty());
  EXPECT_EQ(s.tw->runningTaskCount(), 0);
}

TEST(SoundManager, EachMusicRequestLogsAndTracesWhereItReachesTheSource) {
  Stage s;
  // Drops the lines logged while the stage was set up, because the whole log is compared below.
  s.tw.log().Clear();
  s.sm->playBGM("title", 0.5f);
  s.sm->pauseBGM();
  s.sm->unpauseBGM();
  s.sm->muteBGM();
  s.sm->unmuteBGM();
  s.sm->stopBGM();
  std::vector<std::string> logged;
  for (auto& line : s.tw.log().lines()) logged.push_back(line.text);
  EXPECT_EQ(logged, (std::vector<std::string>{"playBGM:title", "pauseBGM", "UnPauseBGM", "stopBGM"}));
  std::vector<std::string> ops;
  for (auto& line : s.tw.TraceOf("sound")) {
    ops.push_back(line["op"]);
    EXPECT_EQ(line["id"], "title");
  }
  // All six requests are traced while mute and unmute leave no log line. The id is still title for
  // the stop, so it has to be read before the source loses its clip.
  EXPECT_EQ(ops, (std::vector<std::string>{"bgm_play", "bgm_pause", "bgm_unpause", "bgm_mute", "bgm_unmute", "bgm_stop"}));
}

TEST(SoundManager, AnUnknownIdPlaysNothing) {
  Stage s;
  s.sm->playBGM("title", 0.0f);
  s.tw.StepFrames(5);
  // The unknown id replaces the track that is playing: the source ends up with no clip and falls
  // silent.
  s.sm->playBGM("no_such_track", 0.0f);
  s.sm->playSE("no_such_effect", 1.0f);
  s.tw.StepFrames(5);
  EXPECT_FALSE(s.sm->GetBgmAudioClip("no_such_track"));
  EXPECT_FALSE(s.musicSource().clip());
  EXPECT_FALSE(s.musicSource().isPlaying());
  auto heard = s.Heard();
  // The title ran from the second step to the sixth, so the frame at three steps, 2205, lies
  // inside it, and the last frame comes after the unknown request.
  EXPECT_NE(heard[size_t(3 * kFramesPerStep)], 0.0f);
  EXPECT_EQ(heard.back(), 0.0f);
}

// Effects are filled before music, so a repeat among the effects costs all the music, while a
// repeat in the music leaves the effects whole. The first clip under a repeated id stays: button
// keeps kButton, not kGrab.
TEST(SoundManager, ARepeatedIdEndsTheFillingOfTheCatalogues) {
  struct Case {
    const char* name;
    std::vector<SoundManager::Sound> bgms, sounds;
    std::vector<std::pair<std::string, AudioClipPtr>> registeredBgms, registeredSounds;
    std::vector<std::string> lost;
  };
  const Case cases[] = {
      {"twice in the effects: later effects and all music are lost",
       kBgms,
       {{"button", kButton}, {"button", kGrab}, {"matching_grab", kGrab}},
       {},
       {{"button", kButton}},
       {"title", "matching", "matching_grab"}},
      {"twice in the music: later music is lost",
       {{"title", kTitle}, {"title", kMatching}, {"matching", kMatching}},
       kSounds,
       {{"title", kTitle}},
       {{"button", kButton}, {"matching_grab", kGrab}},
       {"matching"}},
  };
  for (const Case& c : cases) {
    Stage s(c.bgms, c.sounds);
    for (auto& [id, clip] : c.registeredBgms) EXPECT_EQ(s.sm->GetBgmAudioClip(id), clip) << c.name << ": " << id;
    for (auto& [id, clip] : c.registeredSounds) EXPECT_EQ(s.sm->GetSoundAudioClip(id), clip) << c.name << ": " << id;
    // A lost id must be missing from both catalogues, so either look-up that finds a clip fails
    // the check.
    for (auto& id : c.lost) EXPECT_FALSE(s.sm->GetBgmAudioClip(id) || s.sm->GetSoundAudioClip(id)) << c.name << ": " << id;
    EXPECT_TRUE(s.tw.log().Contains("twice")) << c.name;
  }
}

TEST(SoundManagerBuilder, LoadsEveryClipOfTheGameStreamingTheMusicAndTheTitleMusicIsHeard) {
  testing_support::TestWorldOptions options;
  options.assets = testing_support::SourceAssets();
  testing_support::TestWorld tw(options);
  tw->RegisterTemplate("SoundManager", [](engine::World& w, engine::GameObject& root) {
    Kavuri::Pondra::BuildSoundManager(w, root);
  });
  auto* sm = tw->Instantiate("SoundManager")->GetComponent<SoundManager>();
  ASSERT_TRUE(sm);
  auto* audio = tw->Get<engine::AudioSystem>();
  ASSERT_TRUE(audio) << "the builder gives the world its audio";
  for (const char* id : {"title", "matching", "driving"}) {
    auto clip = sm->GetBgmAudioClip(id);
    ASSERT_TRUE(clip) << id;
    EXPECT_GE(clip->length(), 20.0) << id;
    EXPECT_EQ(clip->heldBytes(), 0u) << id << ": the music is streamed from its file";
  }
  for (const char* id : {"button", "button_main", "button_cancel", "button_toggle", "matching_grab", "matching_correct",
                         "matching_complete", "driving_speedup", "driving_collide", "driving_collide_l",
                         "driving_horn_s", "driving_horn_m", "driving_horn_l"}) {
    auto clip = sm->GetSoundAudioClip(id);
    ASSERT_TRUE(clip) << id;
    EXPECT_GT(clip->length(), 0.1) << id;
    EXPECT_EQ(clip->storage(), engine::AudioClip::Storage::Pcm16) << id << ": effects are held as 16-bit samples";
  }
  // No step has been run yet, so the file's first frame is the mixer's first and start can index
  // both.
  ASSERT_TRUE(audio->StartRecording(tw.dataDir() / "heard.wav"));
  tw.StepFrames(1);
  const long long start = audio->mixer().framesMixed() + kRate / 2;
  sm->playBGM("title", 0.5f);
  tw.StepFrames(60);
  audio->StopRecording();
  auto heard = AudioClip::Load(tw.dataDir() / "heard.wav");
  ASSERT_TRUE(heard);
  // Sums of squares before and after the start; the conditional picks the sum to add to. After 61
  // steps 44835 frames are mixed and start is 22785, which leaves 22050 frames of music.
  double early = 0, late = 0;
  for (long long i = 0; i < heard->samples(); ++i) {
    double v = heard->At(i, 0);
    (i < start ? early : late) += v * v;
  }
  EXPECT_EQ(early, 0.0) << "nothing before the start";
  // The root of the mean square is the average loudness, which a few stray samples could not lift
  // over the limit.
  EXPECT_GT(std::sqrt(late / double(heard->samples() - start)), 0.02) << "the music is heard";
}
