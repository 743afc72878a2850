// WAV decoding: the sample formats we read and the files we refuse, the
// form each is kept in, and clips streamed from their files.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "tests/engine/base/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Appends the low `bytes` bytes of `v`, lowest first, as RIFF stores numbers: Put(b, 0xFFFE, 2)
// adds FE FF. Higher bytes are dropped, which lets LongPcm16 pass a negative sample widened to 32
// bits.
void Put(std::vector<unsigned char>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}
// Reads exactly four characters, so a shorter name must be padded with spaces, as in "fmt ".
void Tag(std::vector<unsigned char>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)tag[i]);
}

// A RIFF/WAVE file with one fmt chunk (extensible when asked) and one data
// chunk, with an odd-sized chunk before the data to test padding.
std::vector<unsigned char> Wav(uint16_t format, uint16_t bits, uint16_t channels, std::vector<unsigned char> data,
                               bool extensible = false) {
  std::vector<unsigned char> b;
  Tag(b, "RIFF");
  Put(b, 0, 4);  // size: readers do not rely on it
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  // A chunk's size counts the bytes after the size field. The plain fields take 2+2+4+4+2+2 = 16;
  // the extension adds 2+2+4+2+14 = 24, which makes 40.
  Put(b, extensible ? 40 : 16, 4);
  Put(b, extensible ? 0xFFFE : format, 2);
  Put(b, channels, 2);
  Put(b, 8000, 4);
  // Bytes per second, then bytes per frame: 16-bit stereo gives 32000 and 4. The division is in
  // integers, so 12-bit mono gets a frame size of 1.
  Put(b, 8000u * channels * bits / 8, 4);
  Put(b, uint32_t(channels * bits / 8), 2);
  Put(b, bits, 2);
  if (extensible) {
    // The extension's own length, not counting this field: 2 + 4 + 2 + 14 = 22 bytes.
    Put(b, 22, 2);
    Put(b, bits, 2);
    Put(b, 0, 4);
    Put(b, format, 2);  // sub-format GUID starts with the format tag
    for (int i = 0; i < 14; ++i) b.push_back(0);
  }
  Tag(b, "LIST");
  // The size says 3 although 4 bytes follow, since chunks start on even offsets. A reader that
  // does not round up looks for the data chunk one byte too early.
  Put(b, 3, 4);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and a pad byte
  Tag(b, "data");
  Put(b, uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Copies the floats as they lie in memory. WAV data is little-endian, so the bytes are right on a
// little-endian host.
std::vector<unsigned char> FloatBytes(std::vector<float> v) {
  std::vector<unsigned char> b(v.size() * 4);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

}  // namespace

TEST(AudioClip, DecodesEachSampleFormatToFloat) {
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    int channels;
    std::vector<float> expected;  // interleaved
    engine::AudioClip::Storage storage;
  };
  using S = engine::AudioClip::Storage;
  // Integer samples are divided by half their range. 8-bit ones are unsigned around 128, so 255
  // gives 127/128 and 0 gives -1; 16-bit 00 40 is 0x4000, 16384/32768 = 0.5; 24-bit 0xC00000 is
  // -4194304/8388608 = -0.5. Up to 16 bits the clip is expected to stay as Pcm16, and anything
  // wider becomes Float.
  const Case cases[] = {
      {"8-bit", Wav(1, 8, 1, {128, 255, 0}), 1, {0.0f, 127.0f / 128, -1.0f}, S::Pcm16},
      {"16-bit", Wav(1, 16, 1, {0x00, 0x40, 0x00, 0x80}), 1, {0.5f, -1.0f}, S::Pcm16},
      {"24-bit", Wav(1, 24, 1, {0x00, 0x00, 0xC0}), 1, {-0.5f}, S::Float},
      {"32-bit", Wav(1, 32, 1, {0x00, 0x00, 0x00, 0x20}), 1, {0.25f}, S::Float},
      {"float", Wav(3, 32, 2, FloatBytes({0.125f, -0.75f})), 2, {0.125f, -0.75f}, S::Float},
      {"extensible 16-bit stereo", Wav(1, 16, 2, {0x00, 0x20, 0x00, 0xE0}, true), 2, {0.25f, -0.25f}, S::Pcm16},
      {"four channels keep the first two", Wav(1, 16, 4, {0x00, 0x40, 0x00, 0x20, 0xFF, 0x7F, 0xFF, 0x7F}), 2,
       {0.5f, 0.25f}, S::Pcm16},
  };
  for (const Case& c : cases) {
    std::string error;
    auto clip = engine::AudioClip::FromWavBytes(c.name, c.file, &error);
    // Must be an ASSERT, because the checks below dereference the clip.
    ASSERT_TRUE(clip) << c.name << ": " << error;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    EXPECT_EQ(clip->frequency(), 8000) << c.name;
    EXPECT_EQ(clip->storage(), c.storage) << c.name;
    // samples() counts frames, not single values: the stereo case with two expected values has one
    // frame.
    ASSERT_EQ(clip->samples(), (long long)c.expected.size() / c.channels) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_FLOAT_EQ(clip->At(i / c.channels, int(i % c.channels)), c.expected[i]) << c.name << " sample " << i;
  }
}

TEST(AudioClip, RefusesWhatItCannotRead) {
  auto noData = Wav(1, 16, 1, {});
  // With no samples the file ends in the data tag and its size, 8 bytes, so cutting them leaves a
  // file whose fmt and LIST chunks are intact.
  noData.erase(noData.end() - 8, noData.end());  // drop the data chunk's header
  const struct {
    const char* name;
    std::vector<unsigned char> file;
  } cases[] = {
      {"not RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"empty", {}},
      {"no data chunk", noData},
      {"12-bit", Wav(1, 12, 1, {0, 0})},
      {"compressed", Wav(2, 4, 1, {0, 0})},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a message left by an earlier case cannot satisfy the check for
    // this one.
    std::string error;
    EXPECT_FALSE(engine::AudioClip::FromWavBytes(c.name, c.file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::string error;
  EXPECT_FALSE(engine::AudioClip::Load("/no/such/file.wav", &error));
  // The message has to name the path, so that whoever reads it can tell which file failed.
  EXPECT_NE(error.find("/no/such/file.wav"), std::string::npos);
}

TEST(AudioClip, LengthIsFramesOverRate) {
  // The vector holds 132300 values, which are 66150 stereo frames, or 3 s at 22050 Hz. A length
  // taken from values instead of frames would come out as 6 s.
  engine::AudioClip clip("x", 2, 22050, std::vector<float>(22050 * 2 * 3));
  EXPECT_EQ(clip.samples(), 22050 * 3);
  EXPECT_DOUBLE_EQ(clip.length(), 3.0);
}

namespace {

// A 16-bit WAV file of `frames` frames whose samples all differ (so a frame
// read from the wrong place shows).
std::vector<unsigned char> LongPcm16(int channels, long long frames) {
  std::vector<unsigned char> data;
  // The remainder lies in 0 to 65520, so the sample lies in -32760 to 32760 and fits 16 bits. The
  // first ones are -32760, -24841 and -16922; no value comes back within 65521 samples.
  for (long long i = 0; i < frames * channels; ++i) Put(data, uint32_t(int16_t((i * 7919) % 65521 - 32760)), 2);
  return Wav(1, 16, uint16_t(channels), data);
}

// The stream is a temporary, so the file is flushed and closed before Write returns and callers
// can open it at once. An existing file is replaced, which the cut-short test relies on.
void Write(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Plays the clip from frame 0 through a new mixer and returns interleaved stereo. Blocks are 1000
// frames with a shorter last one (2500 gives 1000, 1000, 500), so two calls with equal arguments
// differ only by what the clip delivers.
std::vector<float> MixAll(const engine::AudioClipPtr& clip, int rate, bool loop, int frames) {
  engine::AudioMixer mixer(rate);
  mixer.StartVoice({clip, 0, 0.7f, loop, 0});
  std::vector<float> out(size_t(frames) * 2);
  for (int done = 0; done < frames; done += 1000) mixer.Mix(out.data() + size_t(done) * 2, std::min(1000, frames - done));
  return out;
}

}  // namespace

TEST(AudioClip, StreamedClipSoundsExactlyAsTheHeldOne) {
  // Longer than a reader's window, so the mix crosses windows and a loop
  // wraps from the last window to the first.
  const long long frames = engine::AudioClip::Reader::kWindowFrames * 2 + 1234;
  const struct {
    const char* name;
    int channels;
    int mixRate;  // 8000 is the clip's own rate; others resample
    bool loop;
  } cases[] = {
      {"mono, same rate", 1, 8000, false},
      {"stereo, looping", 2, 8000, true},
      {"stereo, resampled and looping", 2, 11025, true},
  };
  engine::test::TempDir dir;
  for (const auto& c : cases) {
    auto file = dir / (std::string(c.name) + ".wav");
    Write(file, LongPcm16(c.channels, frames));
    std::string error;
    auto held = engine::AudioClip::Load(file, &error);
    auto streamed = engine::AudioClip::Stream(file, &error);
    ASSERT_TRUE(held && streamed) << c.name << ": " << error;
    EXPECT_EQ(streamed->storage(), engine::AudioClip::Storage::Streamed) << c.name;
    EXPECT_EQ(streamed->heldBytes(), 0u) << c.name;
    // A held 16-bit file stays at two bytes per sample instead of growing to floats.
    EXPECT_EQ(held->heldBytes(), size_t(frames * c.channels * 2)) << c.name;
    EXPECT_EQ(streamed->samples(), frames) << c.name;
    EXPECT_EQ(streamed->At(frames - 1, c.channels - 1), held->At(frames - 1, c.channels - 1)) << c.name;
    // Twice the clip's length in output frames, plus 500. The looping cases therefore wrap twice,
    // and the one that does not loop runs on into the silence after its end.
    int mixed = int(frames * 2 * c.mixRate / 8000) + 500;
    auto a = MixAll(held, c.mixRate, c.loop, mixed), b = MixAll(streamed, c.mixRate, c.loop, mixed);
    ASSERT_EQ(a.size(), b.size());
    // Finds the first differing value by hand, so a failure reports one position instead of
    // printing two huge vectors.
    size_t firstDifference = 0;
    while (firstDifference < a.size() && a[firstDifference] == b[firstDifference]) ++firstDifference;
    EXPECT_EQ(firstDifference, a.size()) << c.name << ": streamed and held mixes part at value " << firstDifference;
    // Two silent mixes would also compare equal, so this makes sure that something was heard.
    EXPECT_NE(a[size_t(frames / 2) * 2], 0.0f) << c.name;  // the clip sounds
  }
}

TEST(AudioClip, StreamingDecodesWholeWhatItCannotStreamAndHearsSilenceWhereTheFileEnds) {
  engine::test::TempDir dir;
  auto floats = dir / "float.wav";
  // Float samples are not streamed: Stream falls back to decoding the whole file and still returns
  // a usable clip.
  Write(floats, Wav(3, 32, 1, FloatBytes({0.5f, -0.25f})));
  auto clip = engine::AudioClip::Stream(floats);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->storage(), engine::AudioClip::Storage::Float);
  EXPECT_FLOAT_EQ(clip->At(1, 0), -0.25f);

  // A file cut short while its clip is in use: the frames it lost are silent.
  const long long frames = engine::AudioClip::Reader::kWindowFrames * 3;
  auto cut = dir / "cut.wav";
  auto bytes = LongPcm16(1, frames);
  Write(cut, bytes);
  auto streamed = engine::AudioClip::Stream(cut);
  ASSERT_TRUE(streamed);
  const float before = streamed->At(frames / 4, 0);
  // A mono 16-bit frame takes two bytes, so removing `frames` bytes removes frames / 2 frames. The
  // header still promises the full length.
  bytes.erase(bytes.end() - frames, bytes.end());  // the last half of the samples
  Write(cut, bytes);
  // A quarter of the way in lies within the half that survives, so it must read as before; the
  // last frame lies in the lost half and must read as zero.
  EXPECT_EQ(streamed->At(frames / 4, 0), before);
  EXPECT_EQ(streamed->At(frames - 1, 0), 0.0f);
  // Clip and mixer share one rate, so clip frame n is output frame n and its left value sits at
  // index 2n.
  auto out = MixAll(streamed, 8000, false, int(frames) + 10);
  EXPECT_NE(out[size_t(frames / 4) * 2], 0.0f);
  EXPECT_EQ(out[size_t(frames - 1) * 2], 0.0f);
  // The error argument may be left out; failure then shows only as a null clip.
  EXPECT_FALSE(engine::AudioClip::Stream("/no/such/file.wav"));
}
