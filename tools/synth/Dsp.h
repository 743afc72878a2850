// Building blocks of the sound synthesizer: a seeded noise source, decaying
// sine partials, filters, a small stereo reverb, placement of rendered notes
// into a track, and WAV output. Everything is deterministic: the same build
// writes the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;  // Hz, every clip
constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<float>;

// Two channels of equal length.
struct Stereo {
  Mono l, r;
  explicit Stereo(size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
  size_t frames() const { return l.size(); }
};

// xorshift64*: the synthesizer's only randomness, seeded per sound.
class Rng {
public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Uniform();                    // [0, 1)
  double Signed() { return Uniform() * 2.0 - 1.0; }  // [-1, 1)

private:
  uint64_t s_;
};

size_t Frames(double seconds);
double MidiToHz(double midi);

// Adds amp * e^(-t/tau) * sin(2 pi f t + phase) to out from frame `at`; stops
// where the partial has decayed below -80 dB or at the buffer's end.
void AddPartial(Mono& out, size_t at, double hz, double amp, double tauSeconds, double phase = 0);
// Linear fade-in over the first `seconds` and fade-out over the last `seconds`.
void FadeIn(Mono& x, double seconds);
void FadeOut(Mono& x, double seconds);
// Multiplies by a release ramp that reaches zero `releaseSeconds` after
// `holdSeconds`, and truncates there.
void Release(Mono& x, double holdSeconds, double releaseSeconds);

// One-pole filters (in place).
void LowPass(Mono& x, double cutoffHz);
void HighPass(Mono& x, double cutoffHz);

// A biquad band-pass whose centre can change per sample.
class BandPass {
public:
  explicit BandPass(double q) : q_(q) {}
  float Process(float in, double centreHz);

private:
  double q_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Adds `note` into the track at `frame` with gain and equal-power pan
// (-1 left .. +1 right). Samples past the end are dropped.
void Place(Stereo& track, const Mono& note, size_t frame, double gain, double pan);
void Place(Mono& track, const Mono& note, size_t frame, double gain);

// A small Schroeder/Freeverb-style room, wet signal only.
class Reverb {
public:
  Reverb(double roomFeedback, double damping);
  void Process(float inL, float inR, float& outL, float& outR);

private:
  struct Comb {
    std::vector<float> buf;
    size_t i = 0;
    float store = 0;
  };
  struct AllPass {
    std::vector<float> buf;
    size_t i = 0;
  };
  float RunComb(Comb& c, float in);
  float RunAllPass(AllPass& a, float in);
  double feedback_, damp_;
  std::vector<Comb> combsL_, combsR_;
  std::vector<AllPass> allpassL_, allpassR_;
};

// Adds the reverb of a loop as it sounds when the loop repeats: the reverb
// and a 20 Hz DC blocker run over two passes and the second is kept, so the
// end flows into the start.
void ReverbLoop(Stereo& loop, double wet, double roomFeedback, double damping);
// Adds reverb to a one-shot sound, lengthening it by `tailSeconds`.
void ReverbOnce(Mono& x, double wet, double tailSeconds);

// Scales so that the largest magnitude is `peak`.
void Normalize(Mono& x, double peak);
void Normalize(Stereo& x, double peak);

// Writes 16-bit PCM; false on failure.
bool WriteWav(const std::string& path, int channels, const Mono& interleaved);
Mono Interleave(const Stereo& x);

}  // namespace synth
