// Audio clips: a sound decoded once into float samples (interleaved, in
// [-1, 1]) at the clip's own rate and channel count. Clips are immutable once
// made, so the mixer's thread and the main thread share them through
// AudioClipPtr without locks. Loads PCM WAV files (8/16/24/32-bit integer and
// 32-bit float, plain or extensible format).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// One decoded sound asset.
class AudioClip {
public:
  // `samples` are interleaved frames of `channels` values (1 or 2).
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

  // Decodes a WAV file; null with *error set when the file is missing or not
  // a WAV this decoder reads. The clip is named after the file's stem.
  static AudioClipPtr Load(const std::filesystem::path& file, std::string* error = nullptr);
  // Decodes WAV bytes held in memory.
  static AudioClipPtr FromWavBytes(std::string name, const std::vector<unsigned char>& bytes,
                                   std::string* error = nullptr);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }   // samples per second
  long long samples() const { return frames_; }  // frames (one value per channel)
  double length() const { return frequency_ > 0 ? double(frames_) / frequency_ : 0.0; }  // seconds
  const float* data() const { return data_.data(); }
  // Sample of `channel` at frame `frame`; both must be in range.
  float At(long long frame, int channel) const { return data_[size_t(frame * channels_ + channel)]; }

private:
  std::string name_;
  int channels_;
  int frequency_;
  long long frames_;
  std::vector<float> data_;
};

}  // namespace engine
