// WAV decoding for AudioClip: walks the RIFF chunks, reads "fmt " and "data",
// and converts every sample to float once.
#include "engine/audio/AudioClip.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

float DecodeSample(const unsigned char* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(int16_t(U16(p))) / 32768.0f;
    case 24: {
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(double(int32_t(U32(p))) / 2147483648.0);
  }
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(channels > 0 ? (long long)(samples.size()) / channels : 0),
      data_(std::move(samples)) {
  assert(channels == 1 || channels == 2);
  data_.resize(size_t(frames_ * channels_));
}

AudioClipPtr AudioClip::Load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return nullptr;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto clip = FromWavBytes(file.stem().string(), bytes, &why);
  if (!clip && error) *error = file.string() + ": " + why;
  return clip;
}

AudioClipPtr AudioClip::FromWavBytes(std::string name, const std::vector<unsigned char>& bytes, std::string* error) {
  const unsigned char* b = bytes.data();
  size_t size = bytes.size();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    Fail(error, "not a RIFF/WAVE file");
    return nullptr;
  }
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const unsigned char* chunk = b + pos;
    size_t chunkSize = U32(chunk + 4);
    size_t body = pos + 8;
    size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16 || available < 16) {
        Fail(error, "short fmt chunk");
        return nullptr;
      }
      format = U16(b + body);
      channels = U16(b + body + 2);
      rate = U32(b + body + 4);
      blockAlign = U16(b + body + 12);
      bits = U16(b + body + 14);
      if (format == kFormatExtensible) {
        if (chunkSize < 40 || available < 40) {
          Fail(error, "short extensible fmt chunk");
          return nullptr;
        }
        format = U16(b + body + 24);  // first two bytes of the sub-format GUID
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = b + body;
      dataSize = std::min(chunkSize, available);  // a truncated file keeps what it has
    }
    pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  if (format == 0) {
    Fail(error, "no fmt chunk");
    return nullptr;
  }
  if (!data) {
    Fail(error, "no data chunk");
    return nullptr;
  }
  bool supported = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                   (format == kFormatFloat && bits == 32);
  if (!supported) {
    Fail(error, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits");
    return nullptr;
  }
  if (channels == 0 || rate == 0 || blockAlign < channels * (bits / 8)) {
    Fail(error, "bad fmt values");
    return nullptr;
  }
  // Clips are mono or stereo; further channels are dropped.
  int outChannels = channels >= 2 ? 2 : 1;
  size_t frames = dataSize / blockAlign;
  std::vector<float> samples(frames * outChannels);
  int bytesPerSample = bits / 8;
  for (size_t f = 0; f < frames; ++f) {
    const unsigned char* frame = data + f * blockAlign;
    for (int c = 0; c < outChannels; ++c)
      samples[f * outChannels + c] = DecodeSample(frame + c * bytesPerSample, format, bits);
  }
  return std::make_shared<const AudioClip>(std::move(name), outChannels, int(rate), std::move(samples));
}

}  // namespace engine
