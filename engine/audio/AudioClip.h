// Audio clips: one sound asset at its own rate and channel count (mono or
// stereo). A clip holds its samples in the smallest form that keeps them
// exact: 8- and 16-bit PCM as 16-bit integers, other formats as float32 in
// [-1, 1]. A streamed clip holds none: its samples stay in the WAV file and
// each playing voice reads them through a Reader of its own, a window at a
// time (long music need not be held whole). Clips are immutable once made,
// so the mixer's thread and the main thread share them through AudioClipPtr
// without locks. Loads PCM WAV files (8/16/24/32-bit integer and 32-bit
// float, plain or extensible format).
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// One sound asset.
class AudioClip {
public:
  // How the samples are held.
  enum class Storage { Float, Pcm16, Streamed };
  // Where a WAV file's samples lie and how they are coded.
  struct WavLayout {
    uint16_t format = 0;  // 1 = integer PCM, 3 = float
    int bits = 0;
    int fileChannels = 0;
    int channels = 0;  // kept: 1 or 2
    int frequency = 0;
    int blockAlign = 0;
    long long dataOffset = 0;
    long long frames = 0;
  };

  // `samples` are interleaved frames of `channels` values (1 or 2).
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);
  // 16-bit samples; value v sounds as v / 32768.
  AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples);
  // A clip streamed from `file`, whose samples lie as `layout` says.
  AudioClip(std::string name, std::filesystem::path file, const WavLayout& layout);

  // Decodes a WAV file whole; null with *error set when the file is missing
  // or not a WAV this decoder reads. The clip is named after the file's stem.
  static AudioClipPtr Load(const std::filesystem::path& file, std::string* error = nullptr);
  // Reads only the WAV file's header: the clip is streamed from the file
  // while it plays. Formats other than 8- and 16-bit PCM are decoded whole.
  static AudioClipPtr Stream(const std::filesystem::path& file, std::string* error = nullptr);
  // Decodes WAV bytes held in memory.
  static AudioClipPtr FromWavBytes(std::string name, const std::vector<unsigned char>& bytes,
                                   std::string* error = nullptr);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }   // samples per second
  long long samples() const { return frames_; }  // frames (one value per channel)
  double length() const { return frequency_ > 0 ? double(frames_) / frequency_ : 0.0; }  // seconds
  Storage storage() const { return storage_; }
  // Bytes of samples this clip keeps in memory (none when streamed).
  size_t heldBytes() const { return floats_.size() * sizeof(float) + pcm16_.size() * sizeof(int16_t); }
  // The held samples, interleaved; null unless the clip holds that form.
  const float* floatData() const { return storage_ == Storage::Float ? floats_.data() : nullptr; }
  const int16_t* pcm16Data() const { return storage_ == Storage::Pcm16 ? pcm16_.data() : nullptr; }
  // Sample of `channel` at frame `frame`; both must be in range. A streamed
  // clip reads it from its file (silence when the file cannot be read).
  float At(long long frame, int channel) const;

  // A cursor over a streamed clip's samples: one open file and a window of
  // decoded frames. Used by one thread at a time.
  class Reader {
  public:
    static constexpr long long kWindowFrames = 8192;
    explicit Reader(const AudioClip& clip);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The 16-bit samples from `frame` on (in range), with the number of
    // frames that follow contiguously in *count (at least one). Frames the
    // file no longer holds read as silence.
    const int16_t* Frames(long long frame, long long* count);

  private:
    void Fill(long long frame);

    const AudioClip& clip_;
    std::FILE* file_ = nullptr;
    std::vector<unsigned char> bytes_;
    std::vector<int16_t> window_;
    long long start_ = 0;
    long long count_ = 0;
  };

private:
  std::string name_;
  int channels_;
  int frequency_;
  long long frames_;
  Storage storage_;
  std::vector<float> floats_;
  std::vector<int16_t> pcm16_;
  std::filesystem::path file_;  // streamed clips
  WavLayout layout_;
};

// 16-bit sample to float, exactly as a decoded clip would hold it.
inline float Pcm16ToFloat(int16_t v) { return float(v) / 32768.0f; }

}  // namespace engine
