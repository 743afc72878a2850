// WavWriter: RIFF header, 16-bit conversion and the size patch at close.
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {
void Put16(std::ofstream& out, uint16_t v) {
  char b[2] = {char(v & 0xFF), char(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  out.write(b, 4);
}
constexpr unsigned kHeaderBytes = 44;
}  // namespace

bool WavWriter::Open(const std::filesystem::path& file, int channels, int sampleRate, std::string* error) {
  Close();
  out_.open(file, std::ios::binary | std::ios::trunc);
  if (!out_) {
    if (error) *error = "cannot create " + file.string();
    return false;
  }
  path_ = file;
  channels_ = channels;
  sampleRate_ = sampleRate;
  frames_ = 0;
  WriteHeader(0);
  return bool(out_);
}

void WavWriter::Write(const float* interleaved, size_t frames) {
  if (!out_.is_open() || frames == 0) return;
  size_t n = frames * channels_;
  pcm_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    long v = std::lround(interleaved[i] * 32768.0f);
    pcm_[i] = short(std::clamp(v, -32768L, 32767L));
  }
  // WAV is little-endian, as is every machine we build for.
  out_.write(reinterpret_cast<const char*>(pcm_.data()), std::streamsize(n * sizeof(short)));
  frames_ += (long long)frames;
}

bool WavWriter::Close() {
  if (!out_.is_open()) return true;
  unsigned dataBytes = unsigned(frames_ * channels_ * 2);
  out_.seekp(0);
  WriteHeader(dataBytes);
  bool ok = bool(out_);
  out_.close();
  return ok && !out_.fail();
}

void WavWriter::WriteHeader(unsigned dataBytes) {
  Put32(out_, 0x46464952);  // "RIFF"
  Put32(out_, kHeaderBytes - 8 + dataBytes);
  Put32(out_, 0x45564157);  // "WAVE"
  Put32(out_, 0x20746D66);  // "fmt "
  Put32(out_, 16);
  Put16(out_, 1);  // PCM
  Put16(out_, uint16_t(channels_));
  Put32(out_, uint32_t(sampleRate_));
  Put32(out_, uint32_t(sampleRate_ * channels_ * 2));
  Put16(out_, uint16_t(channels_ * 2));
  Put16(out_, 16);
  Put32(out_, 0x61746164);  // "data"
  Put32(out_, dataBytes);
}

}  // namespace engine
