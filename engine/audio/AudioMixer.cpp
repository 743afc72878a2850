// AudioMixer: voice bookkeeping and the float32 mixing loops, one per form
// a clip holds its samples in.
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Clip positions advance in fixed point with 32 fraction bits. This step is exactly one clip frame
// per output frame.
constexpr uint64_t kUnitStep = uint64_t(1) << 32;
// 1 / 2^32, which turns the 32-bit fraction into an interpolation weight from 0 to 1.
constexpr float kFractionScale = 1.0f / 4294967296.0f;

inline float ToFloat(float s) { return s; }
inline float ToFloat(int16_t s) { return Pcm16ToFloat(s); }

// Adds `run` frames of `s` (interleaved, `ch` channels) at `gain` to the
// stereo output `o`.
template <typename T>
void AddRun(const T* s, int ch, long long run, float gain, float* o) {
  // Mono goes to both sides at full gain. Output is added to, not overwritten, so voices sum up;
  // Mix clears the buffer beforehand.
  if (ch == 1) {
    for (long long i = 0; i < run; ++i) {
      float x = ToFloat(s[i]) * gain;
      o[2 * i] += x;
      o[2 * i + 1] += x;
    }
  } else {
    for (long long i = 0; i < 2 * run; ++i) o[i] += ToFloat(s[i]) * gain;
  }
}
}  // namespace

// The release step is the share of the remaining distance to unity regained per frame, so after
// kLimiterReleaseSeconds about 1/e of the gap is left.
AudioMixer::AudioMixer(int sampleRate)
    : sampleRate_(sampleRate),
      holdFrames_(std::llround(kLimiterHoldSeconds * sampleRate)),
      releaseStep_(1 - std::exp(-1 / (kLimiterReleaseSeconds * sampleRate))) {
  // Group 0 is there from the start, and DestroyGroup refuses to remove it.
  groups_[0] = Group{};
}

long long AudioMixer::FrameAt(double audioClockSeconds) const {
  return std::llround(audioClockSeconds * sampleRate_);
}

int AudioMixer::CreateGroup() {
  std::lock_guard lock(mutex_);
  int id = nextGroup_++;
  groups_[id] = Group{};
  return id;
}

void AudioMixer::DestroyGroup(int group) {
  if (group == 0) return;
  std::lock_guard lock(mutex_);
  groups_.erase(group);
  // Under the same lock as the erase, so a mix never runs between the two steps.
  std::erase_if(voices_, [&](const Voice& v) { return v.group == group; });
}

void AudioMixer::SetGroupVolume(int group, float volume) {
  std::lock_guard lock(mutex_);
  if (auto it = groups_.find(group); it != groups_.end()) it->second.volume = volume;
}

void AudioMixer::SetGroupMute(int group, bool mute) {
  std::lock_guard lock(mutex_);
  if (auto it = groups_.find(group); it != groups_.end()) it->second.mute = mute;
}

void AudioMixer::SetGroupPaused(int group, bool paused) {
  std::lock_guard lock(mutex_);
  if (auto it = groups_.find(group); it != groups_.end()) it->second.paused = paused;
}

// Returns 0 when nothing was started: no clip, an empty clip or an unknown group. Render relies on
// the empty case being refused, as its loop would never advance through a clip of length 0.
int AudioMixer::StartVoice(const VoiceStart& start) {
  if (!start.clip || start.clip->samples() == 0) return 0;
  // A streamed clip's file is opened and its first window read here, not on
  // the mixing thread.
  std::unique_ptr<AudioClip::Reader> reader;
  if (start.clip->storage() == AudioClip::Storage::Streamed) {
    // Done before the lock is taken, so a slow disk does not hold up a mix waiting for the mutex.
    reader = std::make_unique<AudioClip::Reader>(*start.clip);
    long long ready = 0;
    reader->Frames(0, &ready);
  }
  std::lock_guard lock(mutex_);
  if (!groups_.count(start.group)) return 0;
  Voice v{};
  v.id = nextVoice_++;
  v.group = start.group;
  v.clip = start.clip;
  v.volume = start.volume;
  v.loop = start.loop;
  v.startFrame = start.startFrame;
  v.reader = std::move(reader);
  // A 24000 Hz clip in a 48000 Hz mixer gets 2^31, half a clip frame per output frame. Equal rates
  // get the exact unit step, which Render tests for to take its faster path.
  v.step = start.clip->frequency() == sampleRate_
               ? kUnitStep
               : uint64_t(std::llround(double(start.clip->frequency()) / sampleRate_ * double(kUnitStep)));
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::StopVoice(int voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopVoiceAt(int voice, long long frame) {
  std::lock_guard lock(mutex_);
  // The earliest stop wins: after a stop at 5000, asking for 8000 changes nothing.
  for (auto& v : voices_)
    if (v.id == voice) v.stopFrame = std::min(v.stopFrame, frame);
}

void AudioMixer::StopGroup(int group) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.group == group; });
}

void AudioMixer::SetVoiceLoop(int voice, bool loop) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == voice) v.loop = loop;
}

bool AudioMixer::IsVoiceActive(int voice) const {
  if (voice == 0) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

// Counts voices that wait for their start frame or sit in a paused group as well.
int AudioMixer::activeVoiceCount() const {
  std::lock_guard lock(mutex_);
  return int(voices_.size());
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = volume;
}

void AudioMixer::Mix(float* out, int frames) {
  std::fill(out, out + size_t(frames) * kChannels, 0.0f);
  Run(out, frames);
}

// Moves voices and the clock on without producing sound, so playback positions stay in step with
// the mixer's time.
void AudioMixer::Advance(int frames) {
  Run(nullptr, frames);
  // Nothing left the mixer: the limiter starts again at unity.
  limiterGain_ = 1;
  limiterHoldFrames_ = 0;
}

void AudioMixer::Run(float* out, int frames) {
  std::lock_guard lock(mutex_);
  // The block covers mixer frames t0 up to but not including t1. Start and stop frames are on this
  // same clock.
  const long long t0 = framesMixed_.load(std::memory_order_relaxed);
  const long long t1 = t0 + frames;
  for (auto& v : voices_) {
    auto g = groups_.find(v.group);
    // Checked ahead of the pause, so a voice whose stop time has passed goes away even in a paused
    // group. Voices are only marked here and erased after the loop, which keeps the iteration
    // valid.
    if (g == groups_.end() || v.stopFrame <= t0) {
      v.finished = true;
      continue;
    }
    // A paused voice keeps its position, but its stop frame does not move.
    if (g->second.paused) continue;
    long long begin = 0;
    if (!v.started) {
      if (v.startFrame >= t1) continue;
      // With t0 = 1000 and 512 frames, a start at 1200 begins 200 frames into the block, and a
      // stop at 1300 gives end = 300, so 100 frames sound. A start that passed during a pause
      // gives 0: the voice begins with this block.
      begin = std::max(0LL, v.startFrame - t0);
    }
    long long end = v.stopFrame < t1 ? v.stopFrame - t0 : frames;
    if (end <= begin) {
      v.finished = true;
      continue;
    }
    v.started = true;
    // A muted voice is still rendered, at gain zero, so it moves on and is in the right place when
    // unmuted.
    float gain = g->second.mute ? 0.0f : v.volume * g->second.volume;
    bool more = Render(v, gain, out, int(begin), int(end - begin));
    // `end` falls short of the block only when the stop frame lies inside it.
    if (!more || end < frames) v.finished = true;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.finished; });
  if (out) Limit(out, frames);
  framesMixed_.store(t1, std::memory_order_release);
}

void AudioMixer::Limit(float* out, int frames) {
  if (limiterGain_ == 1) {
    // At unity and no peak over the ceiling in the block (the usual case),
    // the frame by frame pass below would only scale by the master volume
    // and count the hold down: do just that, in one pass the compiler can
    // vectorise.
    const size_t n = size_t(frames) * kChannels;
    const float master = master_;
    float peak = 0;
    // Peaks are measured after the master volume, since that is the level the ceiling applies to.
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(out[i] * master));
    if (peak <= kLimiterCeiling) {
      if (master != 1)
        for (size_t i = 0; i < n; ++i) out[i] *= master;
      limiterHoldFrames_ = std::max(0LL, limiterHoldFrames_ - frames);
      return;
    }
  }
  for (int i = 0; i < frames; ++i) {
    // Both sides share one gain, taken from the louder, so limiting does not shift the stereo
    // balance.
    float& left = out[2 * i];
    float& right = out[2 * i + 1];
    left *= master_;
    right *= master_;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    // The gain this frame needs to stay under the ceiling.
    const double needed = peak > kLimiterCeiling ? double(kLimiterCeiling) / peak : 1.0;
    // The gain drops at once, within the frame that needs it: a peak at twice the ceiling sets it
    // to 0.5. A later peak restarts the hold only if it needs less gain still.
    if (needed < limiterGain_) {
      limiterGain_ = needed;
      limiterHoldFrames_ = holdFrames_;
    } else if (limiterHoldFrames_ > 0) {
      --limiterHoldFrames_;
    } else if (limiterGain_ < 1) {
      // Recovery slows as it nears unity, and the minimum keeps it from rising past what this very
      // frame can bear.
      limiterGain_ = std::min(needed, limiterGain_ + (1 - limiterGain_) * releaseStep_);
      if (limiterGain_ > 1 - 1e-6) limiterGain_ = 1;  // unity again, not forever just below it
    }
    if (limiterGain_ == 1) continue;
    // The clamp only catches the last bit of float rounding.
    const float gain = float(limiterGain_);
    left = std::clamp(left * gain, -kLimiterCeiling, kLimiterCeiling);
    right = std::clamp(right * gain, -kLimiterCeiling, kLimiterCeiling);
  }
}

// Adds `count` frames of the voice to `out` from frame `offset` on and moves the voice along.
// False means a clip that does not loop has ended; the rest of the block is left as it was.
bool AudioMixer::Render(Voice& v, float gain, float* out, int offset, int count) {
  const AudioClip& clip = *v.clip;
  const long long length = clip.samples();
  const int ch = clip.channels();
  // Without output, a resampled voice needs only its position worked out, not its samples.
  if (!out && v.step != kUnitStep) return Skip(v, count);
  float* o = out ? out + size_t(offset) * kChannels : nullptr;

  if (v.step == kUnitStep) {
    // Same rate: add whole runs up to the clip's end, wrapping when looping.
    long long left = count;
    while (left > 0) {
      // A looping clip of 1000 frames at position 900 asked for 512 gives runs of 100 and 412, and
      // ends at position 412.
      long long run = std::min(left, length - v.position);
      // Silent voices skip the samples, and with them any file reads of a streamed clip, but still
      // advance below.
      if (o && gain != 0.0f) {
        switch (clip.storage()) {
          case AudioClip::Storage::Float: AddRun(clip.floatData() + v.position * ch, ch, run, gain, o); break;
          case AudioClip::Storage::Pcm16: AddRun(clip.pcm16Data() + v.position * ch, ch, run, gain, o); break;
          case AudioClip::Storage::Streamed:
            // One window may not cover the run. Frames gives at least one frame each time, so the
            // loop ends.
            for (long long done = 0; done < run;) {
              long long n = 0;
              const int16_t* s = v.reader->Frames(v.position + done, &n);
              n = std::min(n, run - done);
              AddRun(s, ch, n, gain, o + 2 * done);
              done += n;
            }
            break;
        }
      }
      v.position += run;
      if (o) o += 2 * run;
      left -= run;
      if (v.position >= length) {
        if (!v.loop) return false;
        v.position = 0;
      }
    }
    return true;
  }

  // Another rate: linear interpolation between neighbouring clip frames.
  switch (clip.storage()) {
    case AudioClip::Storage::Float: {
      const float* d = clip.floatData();
      return Resample(v, [d](long long i) { return d[i]; }, gain, o, count);
    }
    case AudioClip::Storage::Pcm16: {
      const int16_t* d = clip.pcm16Data();
      return Resample(v, [d](long long i) { return Pcm16ToFloat(d[i]); }, gain, o, count);
    }
    case AudioClip::Storage::Streamed: break;
  }
  AudioClip::Reader& reader = *v.reader;
  // The index counts interleaved values, so it is split again: in a stereo clip, 7 is channel 1 of
  // frame 3.
  return Resample(
      v,
      [&reader, ch](long long i) {
        long long n = 0;
        return Pcm16ToFloat(reader.Frames(i / ch, &n)[i % ch]);
      },
      gain, o, count);
}

bool AudioMixer::Skip(Voice& v, int count) {
  // Resample's steps summed: the frames crossed, then the wrap (the
  // position only grows, so a clip that does not loop ran out exactly when
  // the sum reaches its end).
  const long long length = v.clip->samples();
  // 100 steps of 1.5 cross 150 frames. Keeping the fraction makes the result the same as 100
  // passes of Resample's loop.
  const uint64_t f = uint64_t(v.fraction) + v.step * uint64_t(count);
  v.position += (long long)(f >> 32);
  v.fraction = uint32_t(f);
  if (v.position >= length) {
    if (!v.loop) return false;
    v.position %= length;
  }
  return true;
}

template <typename Fetch>
bool AudioMixer::Resample(Voice& v, Fetch sample, float gain, float* o, int count) {
  const long long length = v.clip->samples();
  const int ch = v.clip->channels();
  for (int i = 0; i < count; ++i) {
    long long p = v.position;
    // The last frame blends into the first when looping, so the seam is smooth. Otherwise it is
    // its own neighbour and no index passes the end.
    long long q = p + 1 < length ? p + 1 : (v.loop ? 0 : p);
    float t = float(v.fraction) * kFractionScale;
    float l0 = sample(p * ch), l1 = sample(q * ch);
    // Halfway between 0.2 and 0.6, t is 0.5 and the result 0.4.
    float left = l0 + (l1 - l0) * t;
    float right = left;
    if (ch == 2) {
      float r0 = sample(p * ch + 1), r1 = sample(q * ch + 1);
      right = r0 + (r1 - r0) * t;
    }
    o[2 * i] += left * gain;
    o[2 * i + 1] += right * gain;
    // The upper 32 bits are whole frames to move, the lower 32 the new fraction: 0.75 plus a step
    // of 1.5 moves 2 frames and leaves 0.25.
    uint64_t f = uint64_t(v.fraction) + v.step;
    v.position += (long long)(f >> 32);
    v.fraction = uint32_t(f);
    if (v.position >= length) {
      if (!v.loop) return false;
      // A remainder, not a reset to 0, keeps the overshoot so the loop stays in time, and copes
      // with a step longer than the clip.
      v.position %= length;
    }
  }
  return true;
}

}  // namespace engine
