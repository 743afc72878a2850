// The mixer: sums every live voice into interleaved stereo float32 blocks and
// keeps the audio clock. Clips held as 16-bit samples are converted while
// mixing; streamed clips are read through a reader per voice. A voice is
// one playing clip (a source's track or a one-shot); voices belong to a
// group (one per audio source) whose volume, mute and pause apply to all of
// them. The voice list is guarded by one lock because the SDL device mixes
// on its own thread; the main thread only takes it for short edits.
//
// Timing is sample-exact: a voice scheduled for frame F contributes its first
// sample to output frame F, and a stop scheduled for frame F silences it from
// frame F on. The audio clock (dspTime) is the number of frames mixed so far
// divided by the sample rate.
//
// The sum passes a peak limiter before it leaves: below the ceiling the gain
// is exactly 1, so a quiet passage comes out sample for sample as mixed; a
// peak above it lowers the gain at once on that very frame (no look-ahead,
// so no latency and no shift of the sample-exact timing), the gain is held
// for a moment and then eases back to 1. Both channels share one gain, so the
// stereo image stays put. The limiter's state runs on from one Mix call to
// the next, so the output does not depend on how the frames were blocked.
#pragma once
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

// Mixes the voices of every audio source of one world.
class AudioMixer {
public:
  static constexpr int kChannels = 2;
  static constexpr long long kNever = INT64_MAX;
  // The limiter: nothing leaves above the ceiling, -1 dBFS (0.891) less a
  // little, so that 16-bit rounding cannot push a sample over -1 dBFS.
  static constexpr float kLimiterCeiling = 0.89f;
  static constexpr double kLimiterHoldSeconds = 0.01;     // gain kept after the last peak over
  static constexpr double kLimiterReleaseSeconds = 0.08;  // time constant of the way back to 1

  explicit AudioMixer(int sampleRate = 44100);

  int sampleRate() const { return sampleRate_; }
  long long framesMixed() const { return framesMixed_.load(std::memory_order_acquire); }
  double dspTime() const { return double(framesMixed()) / sampleRate_; }  // seconds
  // The output frame that a time on the audio clock falls on (nearest).
  long long FrameAt(double audioClockSeconds) const;

  // Groups. Group 0 always exists (volume 1, audible, running).
  int CreateGroup();
  void DestroyGroup(int group);  // stops its voices
  void SetGroupVolume(int group, float volume);
  void SetGroupMute(int group, bool mute);
  // A paused group's voices hold their place; pending starts wait too.
  void SetGroupPaused(int group, bool paused);

  struct VoiceStart {
    AudioClipPtr clip;
    int group = 0;
    float volume = 1;
    bool loop = false;
    long long startFrame = 0;  // output frame of the first sample; the past means at once
  };
  // The new voice's id; 0 (no voice) without a clip or with an unknown group.
  int StartVoice(const VoiceStart& start);
  void StopVoice(int voice);
  // Ends the voice just before output frame `frame` (at once if it is past).
  void StopVoiceAt(int voice, long long frame);
  void StopGroup(int group);
  void SetVoiceLoop(int voice, bool loop);
  // Scheduled or sounding, until it ends or is stopped.
  bool IsVoiceActive(int voice) const;
  int activeVoiceCount() const;

  void SetMasterVolume(float volume);

  // Overwrites `frames` interleaved stereo frames of `out` with the mix and
  // advances the clock by `frames`.
  void Mix(float* out, int frames);
  // What Mix does where nobody listens: every voice moves on, starts, loops,
  // stops and ends on the very frame it would, the clock advances, but no
  // sample is read or summed (a streamed clip's file is not read) and the
  // limiter rests. Voices and the clock are then exactly as after Mix.
  void Advance(int frames);

private:
  struct Group {
    float volume = 1;
    bool mute = false;
    bool paused = false;
  };
  struct Voice {
    int id;
    int group;
    AudioClipPtr clip;
    float volume;
    bool loop;
    bool started = false;
    bool finished = false;
    long long startFrame;
    long long stopFrame = kNever;
    long long position = 0;   // clip frame
    uint32_t fraction = 0;    // 32-bit fraction of a clip frame
    uint64_t step;            // clip frames per output frame, 32.32 fixed point
    std::unique_ptr<AudioClip::Reader> reader;  // streamed clips
  };
  // Mix, or with a null `out` Advance.
  void Run(float* out, int frames);
  // Adds `count` output frames of the voice to out from `offset`; false when
  // the clip ran out (a voice that does not loop). With a null `out` the
  // voice only moves on.
  bool Render(Voice& v, float gain, float* out, int offset, int count);
  // Moves the voice `count` output frames on at another rate, as Resample
  // would; false when the clip ran out.
  static bool Skip(Voice& v, int count);
  // Render at another rate: `sample(i)` is the clip's i-th interleaved value.
  template <typename Fetch>
  bool Resample(Voice& v, Fetch sample, float gain, float* o, int count);
  // Scales the mix by the master volume and keeps it under the ceiling.
  void Limit(float* out, int frames);

  const int sampleRate_;
  std::atomic<long long> framesMixed_{0};
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::unordered_map<int, Group> groups_;
  int nextGroup_ = 1;
  int nextVoice_ = 1;
  float master_ = 1;
  // Limiter state (mixing thread only).
  double limiterGain_ = 1;  // double: the last steps back to 1 are far below a float's resolution
  long long limiterHoldFrames_ = 0;  // frames left before the gain may rise
  const long long holdFrames_;
  const double releaseStep_;  // share of the way back to 1 covered per frame
};

}  // namespace engine
