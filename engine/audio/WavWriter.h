// Streaming WAV writer: 16-bit PCM, interleaved float input clamped to
// [-1, 1]. The header is written at open with empty sizes and completed by
// Close (also run by the destructor), so a finished file is always valid.
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Writes what the mixer produced to a .wav file, block by block.
class WavWriter {
public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) the file; false with *error set when it cannot.
  bool Open(const std::filesystem::path& file, int channels, int sampleRate, std::string* error = nullptr);
  // Appends `frames` frames of `channels` floats each.
  void Write(const float* interleaved, size_t frames);
  // Completes the header and closes; false when a write failed on the way.
  bool Close();

  bool isOpen() const { return out_ != nullptr; }
  long long framesWritten() const { return frames_; }
  const std::filesystem::path& path() const { return path_; }

private:
  void WriteHeader(unsigned dataBytes);
  void Put(const void* bytes, size_t size);

  std::FILE* out_ = nullptr;
  bool failed_ = false;  // a write fell short
  std::filesystem::path path_;
  int channels_ = 2;
  int sampleRate_ = 44100;
  long long frames_ = 0;
  std::vector<short> pcm_;  // conversion buffer, kept between blocks
};

}  // namespace engine
