// WAV decoding: the sample formats we read and the files we refuse.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put(std::vector<unsigned char>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}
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
  Put(b, extensible ? 40 : 16, 4);
  Put(b, extensible ? 0xFFFE : format, 2);
  Put(b, channels, 2);
  Put(b, 8000, 4);
  Put(b, 8000u * channels * bits / 8, 4);
  Put(b, uint32_t(channels * bits / 8), 2);
  Put(b, bits, 2);
  if (extensible) {
    Put(b, 22, 2);
    Put(b, bits, 2);
    Put(b, 0, 4);
    Put(b, format, 2);  // sub-format GUID starts with the format tag
    for (int i = 0; i < 14; ++i) b.push_back(0);
  }
  Tag(b, "LIST");
  Put(b, 3, 4);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and a pad byte
  Tag(b, "data");
  Put(b, uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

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
  };
  const Case cases[] = {
      {"8-bit", Wav(1, 8, 1, {128, 255, 0}), 1, {0.0f, 127.0f / 128, -1.0f}},
      {"16-bit", Wav(1, 16, 1, {0x00, 0x40, 0x00, 0x80}), 1, {0.5f, -1.0f}},
      {"24-bit", Wav(1, 24, 1, {0x00, 0x00, 0xC0}), 1, {-0.5f}},
      {"32-bit", Wav(1, 32, 1, {0x00, 0x00, 0x00, 0x20}), 1, {0.25f}},
      {"float", Wav(3, 32, 2, FloatBytes({0.125f, -0.75f})), 2, {0.125f, -0.75f}},
      {"extensible 16-bit stereo", Wav(1, 16, 2, {0x00, 0x20, 0x00, 0xE0}, true), 2, {0.25f, -0.25f}},
      {"four channels keep the first two", Wav(1, 16, 4, {0x00, 0x40, 0x00, 0x20, 0xFF, 0x7F, 0xFF, 0x7F}), 2,
       {0.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto clip = engine::AudioClip::FromWavBytes(c.name, c.file, &error);
    ASSERT_TRUE(clip) << c.name << ": " << error;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    EXPECT_EQ(clip->frequency(), 8000) << c.name;
    ASSERT_EQ(clip->samples(), (long long)c.expected.size() / c.channels) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_FLOAT_EQ(clip->At(i / c.channels, int(i % c.channels)), c.expected[i]) << c.name << " sample " << i;
  }
}

TEST(AudioClip, RefusesWhatItCannotRead) {
  auto noData = Wav(1, 16, 1, {});
  noData.resize(noData.size() - 8);  // drop the data chunk's header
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
    std::string error;
    EXPECT_FALSE(engine::AudioClip::FromWavBytes(c.name, c.file, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::string error;
  EXPECT_FALSE(engine::AudioClip::Load("/no/such/file.wav", &error));
  EXPECT_NE(error.find("/no/such/file.wav"), std::string::npos);
}

TEST(AudioClip, LengthIsFramesOverRate) {
  engine::AudioClip clip("x", 2, 22050, std::vector<float>(22050 * 2 * 3));
  EXPECT_EQ(clip.samples(), 22050 * 3);
  EXPECT_DOUBLE_EQ(clip.length(), 3.0);
}
