// Instrument voices: additive mallets and plucks (decaying sine partials at
// the modes of bars and strings), phase-accumulated leads and FM keys, and
// noise-based soft percussion.
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

void Scale(Mono& x, double gain) {
  for (auto& v : x) v = float(v * gain);
}

// Attack in seconds, then exponential decay with time constant tau.
double AttackDecay(double t, double attack, double tau) {
  // The two halves meet at 1, so the curve has no step at the peak. With attack 0.012 and tau 0.03
  // it climbs to 1 at 12 ms and is down to about 0.37 at 42 ms. An attack of 0 skips the division,
  // since t is then never below it.
  return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// The generator is built afresh from the seed on each call, so callers pass different seeds to
// keep repeated hits from being identical.
Mono Noise(size_t frames, uint64_t seed) {
  Rng rng(seed);
  Mono x(frames);
  for (auto& v : x) v = float(rng.Signed());
  return x;
}

}  // namespace

Mono Marimba(double hz, double velocity) {
  const double tau = 0.5 * std::pow(262.0 / hz, 0.35);  // lower bars ring longer
  // After seven time constants an exponential is down to about 0.0009, so the buffer can end there
  // without an audible cut. At 262 Hz tau is 0.5 and the buffer lasts 3.51 s.
  Mono x(Frames(tau * 7 + 0.01));
  AddPartial(x, 0, hz, 1.0, tau);
  AddPartial(x, 0, hz * 3.93, 0.2, tau * 0.16);  // the bar's second mode, two octaves up
  AddPartial(x, 0, hz * 9.2, 0.04, tau * 0.05);
  FadeIn(x, 0.002);
  Scale(x, velocity);
  return x;
}

Mono Glockenspiel(double hz, double velocity) {
  const double tau = 0.9 * std::pow(1046.0 / hz, 0.3);
  Mono x(Frames(tau * 6 + 0.01));
  // Free-bar mode ratios.
  AddPartial(x, 0, hz, 1.0, tau);
  AddPartial(x, 0, hz * 2.756, 0.25, tau * 0.3);
  AddPartial(x, 0, hz * 5.404, 0.08, tau * 0.12);
  AddPartial(x, 0, hz * 8.933, 0.03, tau * 0.06);
  FadeIn(x, 0.0008);
  Scale(x, velocity);
  return x;
}

Mono Xylophone(double hz, double velocity) {
  const double tau = 0.2 * std::pow(523.0 / hz, 0.3);
  Mono x(Frames(tau * 7 + 0.01));
  AddPartial(x, 0, hz, 1.0, tau);
  AddPartial(x, 0, hz * 3.0, 0.25, tau * 0.3);  // tuned to the twelfth
  AddPartial(x, 0, hz * 6.2, 0.06, tau * 0.12);
  FadeIn(x, 0.001);
  Scale(x, velocity);
  return x;
}

Mono Pluck(double hz, double velocity, double ringSeconds) {
  Mono x(Frames(ringSeconds * 6 + 0.01));
  const double pluckPoint = 0.18;  // fraction of the string's length
  for (int n = 1; n <= 14; ++n) {
    // A harmonic with a node near the plucking point is hardly excited. For n = 11 the product 11
    // * 0.18 is 1.98, almost a whole number, so the sine is about 0.06 against 0.54 for the
    // fundamental.
    double amp = std::fabs(std::sin(n * kPi * pluckPoint)) / std::pow(n, 1.1);
    // Higher harmonics die sooner: with a ring of 0.3 s the first keeps 0.3 and the third gets 0.3
    // / 1.9, about 0.16 s.
    AddPartial(x, 0, hz * n, amp, ringSeconds / (1.0 + 0.45 * (n - 1)));
  }
  LowPass(x, 5000);
  FadeIn(x, 0.001);
  Scale(x, velocity * 1.6);
  return x;
}

Mono SoftBass(double hz, double seconds, double velocity) {
  // The extra 0.08 s past the held length leaves room for the 0.06 s release below; the other held
  // voices pad their buffers likewise.
  Mono x(Frames(seconds + 0.08));
  const double amps[] = {1.0, 0.4, 0.15, 0.07, 0.03};
  for (int n = 1; n <= 5; ++n) AddPartial(x, 0, hz * n, amps[n - 1], 1.4 / n);
  FadeIn(x, 0.005);
  Release(x, seconds, 0.06);
  Scale(x, velocity);
  return x;
}

Mono SoftLead(double hz, double seconds, double velocity) {
  Mono x(Frames(seconds + 0.09));
  // Odd harmonics falling fast (close to a triangle) with a little of the
  // even ones: a rounded ocarina-like tone.
  const struct { int n; double amp; } harmonics[] = {{1, 1.0}, {2, 0.12}, {3, 0.22}, {4, 0.04}, {5, 0.08}, {7, 0.035}, {9, 0.015}};
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    double vibrato = 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.25);
    // The phase is summed step by step because the frequency moves. Multiplying the momentary
    // frequency by t instead would make the vibrato swing wider as the note goes on.
    phase += 2 * kPi * hz * (1 + vibrato) / kRate;
    double v = 0;
    // All harmonics use multiples of the one phase, so they follow the vibrato together. Those at
    // or above 0.4 of the sample rate are dropped, as they would come near the half-rate limit and
    // alias.
    for (auto& h : harmonics)
      if (hz * h.n < 0.4 * kRate) v += h.amp * std::sin(h.n * phase);
    // Both branches give 1 at 12 ms; after that the level settles towards 0.8 and holds until the
    // release.
    double env = t < 0.012 ? t / 0.012 : 0.8 + 0.2 * std::exp(-(t - 0.012) / 0.12);
    x[i] = float(v * env);
  }
  Release(x, seconds, 0.08);
  LowPass(x, 4500);
  Scale(x, velocity);
  return x;
}

Mono ElectricPiano(double hz, double seconds, double velocity) {
  Mono x(Frames(seconds + 0.12));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    phase += 2 * kPi * hz / kRate;
    // The modulation index starts at 1.6 and sinks towards 0.2, so the note opens bright and
    // mellows. Modulator and carrier share one phase, which keeps the overtones at whole multiples
    // of hz.
    double index = 1.4 * std::exp(-t / 0.25) + 0.2;
    x[i] = float(std::sin(phase + index * std::sin(phase)) * AttackDecay(t, 0.003, 0.9));
  }
  Release(x, seconds, 0.1);
  Scale(x, velocity);
  return x;
}

Mono Kick(double velocity) {
  Mono x(Frames(0.35));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    // The pitch drops from 133 Hz towards 48 Hz and passes about 79 Hz after 35 ms.
    phase += 2 * kPi * (48 + 85 * std::exp(-t / 0.035)) / kRate;
    x[i] = float(std::sin(phase) * AttackDecay(t, 0.001, 0.16));
  }
  // The envelope is still at about 0.11 when the buffer ends, so without this fade the kick would
  // stop with a click.
  FadeOut(x, 0.02);
  Scale(x, velocity);
  return x;
}

Mono Snare(double velocity, uint64_t seed) {
  Mono noise = Noise(Frames(0.25), seed);
  Mono x(noise.size());
  BandPass band(0.8);
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    x[i] = float(band.Process(noise[i], 1800) * AttackDecay(t, 0.001, 0.055) * 1.5);
  }
  // The drum's tone goes in after the loop, because the loop assigns the samples and would
  // overwrite it.
  AddPartial(x, 0, 185, 0.4, 0.04);
  LowPass(x, 6000);
  FadeOut(x, 0.02);
  Scale(x, velocity);
  return x;
}

Mono Shaker(double velocity, uint64_t seed) {
  Mono x = Noise(Frames(0.09), seed);
  HighPass(x, 4000);
  LowPass(x, 11000);
  // The envelope comes after the filters so that they work on steady noise and the attack keeps
  // its exact shape.
  for (size_t i = 0; i < x.size(); ++i) x[i] *= float(AttackDecay(double(i) / kRate, 0.012, 0.03));
  FadeOut(x, 0.01);
  Scale(x, velocity * 0.5);
  return x;
}

Mono HiHat(double velocity, uint64_t seed) {
  Mono x = Noise(Frames(0.08), seed);
  HighPass(x, 6500);
  for (size_t i = 0; i < x.size(); ++i) x[i] *= float(AttackDecay(double(i) / kRate, 0.0005, 0.022));
  FadeOut(x, 0.01);
  Scale(x, velocity * 0.5);
  return x;
}

Mono WoodBlock(double hz, double velocity) {
  Mono x(Frames(0.15));
  AddPartial(x, 0, hz, 1.0, 0.03);
  AddPartial(x, 0, hz * 2.7, 0.3, 0.012);
  FadeIn(x, 0.0005);
  Scale(x, velocity);
  return x;
}

Mono Shimmer(double seconds, double velocity, uint64_t seed) {
  Mono x = Noise(Frames(seconds), seed);
  HighPass(x, 5000);
  LowPass(x, 12000);
  // Tying the decay to the length leaves about e^-4, or 0.02, at the end of a wash of whatever
  // length; the fade removes the rest.
  for (size_t i = 0; i < x.size(); ++i) x[i] *= float(AttackDecay(double(i) / kRate, 0.01, seconds / 4));
  FadeOut(x, 0.05);
  Scale(x, velocity * 0.4);
  return x;
}

}  // namespace synth
