// WAV decoding for AudioClip: walks the RIFF chunks, reads "fmt " and "data",
// and keeps the samples as 16-bit integers or floats, decoded a block at a
// time from the file or the bytes (neither is held whole next to the
// samples). Streamed clips read the header only; their readers decode a
// window of frames at a time.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>

namespace engine {
namespace {

// Codes as the fmt chunk stores them. The extensible code only says that the real one sits further
// into the chunk.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Bounds the raw bytes held at once: 4096 frames of 16-bit stereo take 16 KiB, however long the
// file is.
constexpr long long kDecodeBlockFrames = 4096;

// WAV fields are little-endian and may lie unaligned, so values are put together byte by byte
// instead of being cast.
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Returns false so that a caller can report and leave in one statement. A null `error` drops the
// text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Copies up to `n` bytes at `offset` into `to`; the number copied (fewer at
// the end of the input).
using ReadAt = std::function<size_t(long long offset, size_t n, unsigned char* to)>;

// Reads the fmt chunk and finds the data chunk.
bool ParseLayout(const ReadAt& read, long long size, AudioClip::WavLayout* layout, std::string* error) {
  unsigned char head[40];
  if (size < 12 || read(0, 12, head) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF/WAVE file");
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  long long dataOffset = -1, dataSize = 0;
  long long pos = 12;
  while (pos + 8 <= size) {
    if (read(pos, 8, head) != 8) break;
    // Copied out now, because the fmt branch reads the chunk's body over the same buffer.
    long long chunkSize = U32(head + 4);
    long long body = pos + 8;
    long long available = size - body;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (chunkSize < 16 || available < 16) return Fail(error, "short fmt chunk");
      // Never more than `head` holds. Whatever a longer fmt chunk carries after 40 bytes is not
      // needed.
      size_t want = size_t(std::min<long long>({chunkSize, available, 40}));
      if (read(body, want, head) != want) return Fail(error, "short fmt chunk");
      format = U16(head);
      channels = U16(head + 2);
      rate = U32(head + 4);
      blockAlign = U16(head + 12);
      bits = U16(head + 14);
      if (format == kFormatExtensible) {
        // Once this passes, `want` was 40, so the sub-format bytes read below are really in
        // `head`.
        if (chunkSize < 40 || available < 40) return Fail(error, "short extensible fmt chunk");
        format = U16(head + 24);  // first two bytes of the sub-format GUID
      }
    } else if (std::memcmp(head, "data", 4) == 0) {
      // The walk goes on after the samples, so a fmt chunk that follows them is still found.
      dataOffset = body;
      dataSize = std::min(chunkSize, available);  // a truncated file keeps what it has
    }
    // A chunk of 5 bytes at offset 12 has its body at 20 and the next chunk at 20 + 5 + 1 = 26.
    pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  // Zero doubles as the mark that no fmt chunk was seen.
  if (format == 0) return Fail(error, "no fmt chunk");
  if (dataOffset < 0) return Fail(error, "no data chunk");
  bool supported = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                   (format == kFormatFloat && bits == 32);
  if (!supported)
    return Fail(error, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits");
  // With at least one channel and 8 bits this also forces blockAlign above zero, which the
  // divisions by it rely on, and keeps every sample of a frame inside that frame. A larger
  // blockAlign passes, and its padding is stepped over.
  if (channels == 0 || rate == 0 || blockAlign < channels * (bits / 8)) return Fail(error, "bad fmt values");
  layout->format = format;
  layout->bits = bits;
  layout->fileChannels = channels;
  layout->channels = channels >= 2 ? 2 : 1;  // clips are mono or stereo; further channels are dropped
  layout->frequency = int(rate);
  layout->blockAlign = blockAlign;
  layout->dataOffset = dataOffset;
  // Rounds down, so a partial last frame is dropped: 10 bytes at 4 per frame give 2 frames.
  layout->frames = dataSize / blockAlign;
  return true;
}

// Formats whose every value a 16-bit integer holds exactly.
bool FitsPcm16(const AudioClip::WavLayout& l) { return l.format == kFormatPcm && l.bits <= 16; }

// 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
// 32512. Divided by 32768 these equal what DecodeFloat gives for the same byte.
int16_t DecodePcm16(const unsigned char* p, int bits) {
  return bits == 8 ? int16_t((int(p[0]) - 128) * 256) : int16_t(U16(p));
}

float DecodeFloat(const unsigned char* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return Pcm16ToFloat(int16_t(U16(p)));
    case 24: {
      // The three bytes go to the top of the word so that the shift back down extends the sign: FF
      // FF FF becomes 0xFFFFFF00, then -1.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    // Only 32-bit integers get here, as ParseLayout refuses other widths. The division is done in
    // double, so the value is rounded to float only once it is scaled.
    default: return float(double(int32_t(U32(p))) / 2147483648.0);
  }
}

// Decodes `frames` frames of raw bytes into `out` (interleaved, the
// layout's kept channels).
template <typename T>
void DecodeFrames(const AudioClip::WavLayout& l, const unsigned char* bytes, long long frames, T* out) {
  const int bytesPerSample = l.bits / 8;
  for (long long f = 0; f < frames; ++f) {
    // Steps by the file's frame size, not by the kept channels. In a six-channel 16-bit file each
    // frame is 12 bytes, of which the first 4 are decoded and the rest passed over.
    const unsigned char* frame = bytes + f * l.blockAlign;
    for (int c = 0; c < l.channels; ++c) {
      if constexpr (std::is_same_v<T, int16_t>)
        out[f * l.channels + c] = DecodePcm16(frame + c * bytesPerSample, l.bits);
      else
        out[f * l.channels + c] = DecodeFloat(frame + c * bytesPerSample, l.format, l.bits);
    }
  }
}

// Decodes every frame of the data chunk, a block at a time; frames the
// input no longer holds are dropped.
template <typename T>
std::vector<T> DecodeAll(const ReadAt& read, const AudioClip::WavLayout& l) {
  // Sized for what the header promises, which ParseLayout has already cut to the input's size, and
  // trimmed below if reads fall short.
  std::vector<T> samples(size_t(l.frames * l.channels));
  std::vector<unsigned char> block(size_t(kDecodeBlockFrames * l.blockAlign));
  long long done = 0;
  while (done < l.frames) {
    long long n = std::min(kDecodeBlockFrames, l.frames - done);
    size_t got = read(l.dataOffset + done * l.blockAlign, size_t(n * l.blockAlign), block.data());
    long long whole = (long long)got / l.blockAlign;
    DecodeFrames(l, block.data(), whole, samples.data() + done * l.channels);
    done += whole;
    // A short read means the input has ended. Without this exit a read that returns nothing would
    // repeat forever.
    if (whole < n) break;
  }
  samples.resize(size_t(done * l.channels));
  return samples;
}

AudioClipPtr Decode(std::string name, const ReadAt& read, const AudioClip::WavLayout& l) {
  if (FitsPcm16(l))
    return std::make_shared<const AudioClip>(std::move(name), l.channels, l.frequency, DecodeAll<int16_t>(read, l));
  return std::make_shared<const AudioClip>(std::move(name), l.channels, l.frequency, DecodeAll<float>(read, l));
}

// An open file read by offset.
struct File {
  std::FILE* f = nullptr;
  long long size = 0;
  explicit File(const std::filesystem::path& path) : f(std::fopen(path.c_str(), "rb")) {
    // When the seek fails the size stays 0, and ParseLayout then refuses the input as too short.
    if (f && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  }
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // The returned function holds a pointer to this File, so it must not outlive it. Each read seeks
  // first, so reads may come in any order.
  ReadAt reader() const {
    return [this](long long offset, size_t n, unsigned char* to) -> size_t {
      if (std::fseek(f, long(offset), SEEK_SET) != 0) return 0;
      return std::fread(to, 1, n, f);
    };
  }
};

AudioClipPtr Open(const std::filesystem::path& file, bool stream, std::string* error) {
  File in(file);
  if (!in.f) {
    if (error) *error = "cannot open " + file.string();
    return nullptr;
  }
  AudioClip::WavLayout layout;
  std::string why;
  if (!ParseLayout(in.reader(), in.size, &layout, &why)) {
    if (error) *error = file.string() + ": " + why;
    return nullptr;
  }
  // Only 16-bit-exact formats are streamed, because a Reader's window holds int16_t. Others fall
  // through and are decoded whole even when streaming was asked for. `in` closes on return; each
  // Reader opens the file again for itself.
  if (stream && FitsPcm16(layout)) return std::make_shared<const AudioClip>(file.stem().string(), file, layout);
  return Decode(file.stem().string(), in.reader(), layout);
}

}  // namespace

// The frame count is taken from `samples` before the move empties it, which holds because frames_
// is declared ahead of floats_.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(channels > 0 ? (long long)(samples.size()) / channels : 0),
      storage_(Storage::Float),
      floats_(std::move(samples)) {
  assert(channels == 1 || channels == 2);
  // Cuts a trailing partial frame: 5 stereo values make 2 frames, and 4 values are kept.
  floats_.resize(size_t(frames_ * channels_));
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(channels > 0 ? (long long)(samples.size()) / channels : 0),
      storage_(Storage::Pcm16),
      pcm16_(std::move(samples)) {
  assert(channels == 1 || channels == 2);
  pcm16_.resize(size_t(frames_ * channels_));
}

// Opens nothing: the file is touched only when a Reader is made, so it must still be there, with
// the same layout, at that time.
AudioClip::AudioClip(std::string name, std::filesystem::path file, const WavLayout& layout)
    : name_(std::move(name)),
      channels_(layout.channels),
      frequency_(layout.frequency),
      frames_(layout.frames),
      storage_(Storage::Streamed),
      file_(std::move(file)),
      layout_(layout) {
  assert(channels_ == 1 || channels_ == 2);
}

AudioClipPtr AudioClip::Load(const std::filesystem::path& file, std::string* error) {
  return Open(file, false, error);
}

AudioClipPtr AudioClip::Stream(const std::filesystem::path& file, std::string* error) {
  return Open(file, true, error);
}

AudioClipPtr AudioClip::FromWavBytes(std::string name, const std::vector<unsigned char>& bytes, std::string* error) {
  // Refers to the caller's bytes without copying them. That is enough, since decoding ends before
  // this function returns.
  ReadAt read = [&bytes](long long offset, size_t n, unsigned char* to) -> size_t {
    if (offset < 0 || size_t(offset) >= bytes.size()) return 0;
    size_t k = std::min(n, bytes.size() - size_t(offset));
    std::memcpy(to, bytes.data() + offset, k);
    return k;
  };
  WavLayout layout;
  if (!ParseLayout(read, (long long)bytes.size(), &layout, error)) return nullptr;
  return Decode(std::move(name), read, layout);
}

float AudioClip::At(long long frame, int channel) const {
  size_t i = size_t(frame * channels_ + channel);
  switch (storage_) {
    case Storage::Float: return floats_[i];
    case Storage::Pcm16: return Pcm16ToFloat(pcm16_[i]);
    case Storage::Streamed: break;
  }
  // Opens the file and decodes a whole window for a single sample, so reading a streamed clip in
  // sequence belongs to a Reader that is kept.
  Reader reader(*this);
  long long count = 0;
  return Pcm16ToFloat(reader.Frames(frame, &count)[channel]);
}

// Keeps a reference, so the clip must outlive the Reader. If the file cannot be opened, file_
// stays null and Fill delivers silence.
AudioClip::Reader::Reader(const AudioClip& clip) : clip_(clip) {
  assert(clip.storage_ == Storage::Streamed);
  file_ = std::fopen(clip.file_.c_str(), "rb");
  bytes_.resize(size_t(kWindowFrames * clip.layout_.blockAlign));
  window_.resize(size_t(kWindowFrames * clip.channels_));
}

AudioClip::Reader::~Reader() {
  if (file_) std::fclose(file_);
}

// The pointer leads into the window and holds only until a call that refills it. With 10000 frames
// in the clip and a window filled at 8192, frame 9000 needs no file access and *count is 1000.
const int16_t* AudioClip::Reader::Frames(long long frame, long long* count) {
  assert(frame >= 0 && frame < clip_.frames_);
  // The window begins empty, so the first call fills it. A jump backwards, as when a loop wraps,
  // refills it too.
  if (frame < start_ || frame >= start_ + count_) Fill(frame);
  *count = start_ + count_ - frame;
  return window_.data() + (frame - start_) * clip_.channels_;
}

void AudioClip::Reader::Fill(long long frame) {
  const WavLayout& l = clip_.layout_;
  start_ = frame;
  // At least 1, because `frame` lies before the clip's end.
  count_ = std::min(kWindowFrames, clip_.frames_ - frame);
  long long whole = 0;
  if (file_ && std::fseek(file_, long(l.dataOffset + frame * l.blockAlign), SEEK_SET) == 0)
    whole = (long long)std::fread(bytes_.data(), 1, size_t(count_ * l.blockAlign), file_) / l.blockAlign;
  DecodeFrames(l, bytes_.data(), whole, window_.data());
  // Clears what the file did not deliver. The window would otherwise still hold samples of an
  // earlier fill there.
  std::fill(window_.begin() + whole * clip_.channels_, window_.begin() + count_ * clip_.channels_, int16_t(0));
}

}  // namespace engine
