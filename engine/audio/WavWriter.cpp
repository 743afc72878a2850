// WavWriter: RIFF header, 16-bit conversion and the size patch at close.
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {
constexpr unsigned kHeaderBytes = 44;
}  // namespace

bool WavWriter::Open(const std::filesystem::path& file, int channels, int sampleRate, std::string* error) {
  // Finishes a file still open first, so its header gets its sizes before out_ is replaced.
  Close();
  out_ = std::fopen(file.c_str(), "wb");
  failed_ = false;
  if (!out_) {
    if (error) *error = "cannot create " + file.string();
    return false;
  }
  path_ = file;
  channels_ = channels;
  sampleRate_ = sampleRate;
  frames_ = 0;
  // Takes up the first 44 bytes so that samples follow them; channels_ and sampleRate_ must be set
  // by now.
  WriteHeader(0);
  return !failed_;
}

void WavWriter::Write(const float* interleaved, size_t frames) {
  if (!out_ || frames == 0) return;
  size_t n = frames * channels_;
  pcm_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 gives 32768 and
    // is clamped to 32767.
    long v = std::lround(interleaved[i] * 32768.0f);
    pcm_[i] = short(std::clamp(v, -32768L, 32767L));
  }
  // WAV is little-endian, as is every machine we build for.
  Put(pcm_.data(), n * sizeof(short));
  frames_ += (long long)frames;
}

bool WavWriter::Close() {
  if (!out_) return true;
  unsigned dataBytes = unsigned(frames_ * channels_ * 2);
  if (std::fseek(out_, 0, SEEK_SET) != 0) failed_ = true;
  WriteHeader(dataBytes);
  // fclose flushes what stdio still buffers, so its failure also counts as a failed write.
  const bool closed = std::fclose(out_) == 0;
  out_ = nullptr;
  return closed && !failed_;
}

// A short write sets failed_ until the next Open; Write returns nothing, so Close reports it.
void WavWriter::Put(const void* bytes, size_t size) {
  if (std::fwrite(bytes, 1, size, out_) != size) failed_ = true;
}

void WavWriter::WriteHeader(unsigned dataBytes) {
  auto put16 = [this](uint16_t v) {
    const unsigned char b[2] = {uint8_t(v & 0xFF), uint8_t(v >> 8)};
    Put(b, 2);
  };
  auto put32 = [this](uint32_t v) {
    const unsigned char b[4] = {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF), uint8_t(v >> 24)};
    Put(b, 4);
  };
  put32(0x46464952);  // "RIFF"
  // The RIFF size leaves out the first 8 bytes: 1000 bytes of samples give 1036.
  put32(kHeaderBytes - 8 + dataBytes);
  put32(0x45564157);  // "WAVE"
  put32(0x20746D66);  // "fmt "
  put32(16);
  put16(1);  // PCM
  put16(uint16_t(channels_));
  put32(uint32_t(sampleRate_));
  // Bytes per second: 44100 Hz in stereo gives 176400.
  put32(uint32_t(sampleRate_ * channels_ * 2));
  put16(uint16_t(channels_ * 2));
  put16(16);
  put32(0x61746164);  // "data"
  put32(dataBytes);
}

}  // namespace engine
