// The audio service of headless worlds: the audio clock follows the frames
// without drift, and the recording is a valid WAV of exactly what was mixed.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestClips.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

using engine::AudioSystem;
using engine::AudioSystemConfig;
using namespace audio_test;

namespace {

// Stream buffer iterators pass on each byte, whitespace included. A file that cannot be opened
// gives an empty vector, which the size check in ExpectWavHeader catches.
std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each byte is widened before the shift, since a high byte moved up by 24 would overflow a signed
// int. The caller makes sure that at + 3 is inside `b`.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Checks the 44-byte header of a 16-bit stereo 44100 Hz file of `frames` frames.
void ExpectWavHeader(const std::filesystem::path& file, long long frames) {
  auto b = ReadBytes(file);
  // Must come first and be an ASSERT: the reads below index into the header without checks. It
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(b.size(), size_t(44 + frames * 4));
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and size field. For 2205 frames the data is 8820 bytes,
  // the size here 8856, and the file 8864.
  EXPECT_EQ(U32(b, 4), uint32_t(36 + frames * 4));
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(U16(b, 20), 1u);       // PCM
  EXPECT_EQ(U16(b, 22), 2u);       // channels
  EXPECT_EQ(U32(b, 24), 44100u);   // rate
  EXPECT_EQ(U32(b, 28), 44100u * 4);
  // Two channels of two bytes make a 4-byte frame, which is also the 4 in the byte rate above.
  EXPECT_EQ(U16(b, 32), 4u);
  EXPECT_EQ(U16(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(U32(b, 40), uint32_t(frames * 4));
}

}  // namespace

TEST(AudioSystem, TheHeadlessClockMixesExactlyTheTimeGivenWithoutDrift) {
  struct Case {
    double delta;  // seconds per call
    int calls;
  };
  // At 44100 Hz these are 735, 6300, 306.25 and about 542.4 frames per call. Rounding 306.25 down
  // each time would lose 360 frames over 1440 calls.
  for (Case c : {Case{1.0 / 60, 3600}, Case{1.0 / 7, 7000}, Case{1.0 / 144, 1440}, Case{0.0123, 5000}}) {
    testing_support::TestWorld tw;
    AudioSystemConfig config;
    // Stops the world's own frames from moving the clock, so AdvanceHeadless is the only thing
    // that does.
    config.advanceWithFrames = false;
    auto& audio = tw->Emplace<AudioSystem>(tw.world(), config);
    ASSERT_FALSE(audio.playsOnDevice());
    long long previous = 0;
    const double perCall = c.delta * kRate;
    for (int i = 0; i < c.calls; ++i) {
      audio.AdvanceHeadless(c.delta);
      long long step = audio.mixer().framesMixed() - previous;
      previous += step;
      // A call may mix only the whole number just below or above its share, such as 306 or 307.
      // The leftover fraction has to be carried on, not saved up for one large jump.
      ASSERT_TRUE(step == (long long)std::floor(perCall) || step == (long long)std::ceil(perCall)) << step;
    }
    EXPECT_NEAR(double(audio.mixer().framesMixed()), c.calls * perCall, 1.0) << c.delta;
  }
}

TEST(AudioSystem, AHeadlessWorldAdvancesTheAudioClockWithRealFrameTime) {
  // A scale of 0 freezes game time, yet the audio clock must still advance by the same 735 frames
  // per step.
  for (double timeScale : {1.0, 0.25, 0.0}) {
    testing_support::TestWorld tw;
    auto& audio = tw->Emplace<AudioSystem>(tw.world());
    tw->time().timeScale = timeScale;
    tw.StepFrames(1);
    EXPECT_EQ(audio.mixer().framesMixed(), 735) << "exactly 735 frames per 1/60 s";
    tw.StepFrames(59);
    EXPECT_EQ(audio.mixer().framesMixed(), kRate) << timeScale;
    EXPECT_DOUBLE_EQ(audio.dspTime(), 1.0);
  }
}

TEST(AudioSystem, TheRecordingIsAValidWavOfWhatWasMixed) {
  testing_support::TestWorld tw;
  auto& audio = tw->Emplace<AudioSystem>(tw.world());
  const long long length = 1000;
  std::vector<float> samples;
  for (long long i = 0; i < length; ++i) {
    samples.push_back(RampValue(i, length));
    // The right channel differs in both sign and size, so swapped or doubled channels would show.
    samples.push_back(-0.5f * RampValue(i, length));
  }
  auto* source = tw->CreateObject("Speaker")->AddComponent<engine::AudioSource>();
  source->SetClip(std::make_shared<const engine::AudioClip>("stereo", 2, kRate, samples));
  const auto file = tw.dataDir() / "heard.wav";
  ASSERT_TRUE(audio.StartRecording(file));
  EXPECT_TRUE(audio.recording());
  source->Play();
  // Three steps are 2205 frames but the clip has only 1000; the silence after it must be recorded
  // as well.
  tw.StepFrames(3);
  ASSERT_TRUE(audio.StopRecording());
  EXPECT_FALSE(audio.recording());

  ExpectWavHeader(file, 3 * 735);
  auto heard = engine::AudioClip::Load(file);
  ASSERT_TRUE(heard);
  ASSERT_EQ(heard->channels(), 2);
  ASSERT_EQ(heard->samples(), 3 * 735);
  for (long long i = 0; i < heard->samples(); ++i) {
    float l = i < length ? RampValue(i, length) : 0.0f;
    ASSERT_NEAR(heard->At(i, 0), l, 1e-4f) << i;
    ASSERT_NEAR(heard->At(i, 1), -0.5f * l, 1e-4f) << i;
  }
}

TEST(AudioSystem, ARecordingRunningWhenTheWorldEndsIsCompleted) {
  // Declared outside the block and separate from the world's own data folder, so the file is still
  // there once the world is destroyed.
  testing_support::TempDir dir;
  const auto file = dir.path() / "heard.wav";
  {
    testing_support::TestWorld tw;
    auto& audio = tw->Emplace<AudioSystem>(tw.world());
    ASSERT_TRUE(audio.StartRecording(file));
    // No StopRecording follows: the world's destruction has to complete the file, including the
    // sizes in its header.
    tw.StepFrames(2);
  }
  ExpectWavHeader(file, 2 * 735);
}

TEST(AudioSystem, ARecordingThatCannotBeMadeIsAnError) {
  testing_support::TestWorld tw;
  auto& audio = tw->Emplace<AudioSystem>(tw.world());
  std::string error;
  // The parent folder does not exist, and StartRecording is expected to fail instead of creating
  // it.
  EXPECT_FALSE(audio.StartRecording(tw.dataDir() / "no-such-dir" / "heard.wav", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(audio.recording());
  tw.StepFrames(1);  // mixing goes on
  EXPECT_EQ(audio.mixer().framesMixed(), 735);
}
