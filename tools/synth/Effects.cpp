// The sound effects: soft clicks and pops for the buttons, chimes and a
// fanfare for the matching round, and a whoosh, cartoon bonks and toy horns
// for the cars. All mono, starting at their first sample and fading to
// silence at their end.
#include "Clips.h"
#include "Instruments.h"

#include <cmath>

namespace synth {
namespace {

// A sine whose pitch glides from `fromHz` towards `toHz` with time constant
// `glideTau` while its level follows attack/decay.
Mono Glide(double seconds, double fromHz, double toHz, double glideTau, double attack, double decayTau,
           double secondHarmonic = 0) {
  Mono x(Frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    double hz = toHz + (fromHz - toHz) * std::exp(-t / glideTau);
    phase += 2 * kPi * hz / kRate;
    double env = t < attack ? t / attack : std::exp(-(t - attack) / decayTau);
    x[i] = float((std::sin(phase) + secondHarmonic * std::sin(2 * phase)) * env);
  }
  return x;
}

// Cuts the sound to `seconds`, fading its last `fadeSeconds` so the cut is
// not heard as a click.
void Trim(Mono& x, double seconds, double fadeSeconds) {
  x.resize(Frames(seconds), 0.0f);
  FadeOut(x, fadeSeconds);
}

Clip Finish(const char* id, Mono x, double peak) {
  FadeOut(x, 0.005);
  Normalize(x, peak);
  return {id, 1, std::move(x)};
}

Mono Button() {
  // A bubble pop: a quick upward glide with a soft marimba body.
  Mono x = Glide(0.12, 600, 1300, 0.012, 0.001, 0.028);
  Place(x, Marimba(MidiToHz(81), 1.0), 0, 0.25);
  Trim(x, 0.15, 0.04);
  return x;
}

Mono ButtonMain() {
  // Two bright mallet notes rising a fourth, over a pop.
  Mono x = Glide(0.1, 700, 1400, 0.01, 0.001, 0.025);
  for (auto& v : x) v *= 0.5f;
  Place(x, Xylophone(MidiToHz(79), 1.0), 0, 0.8);
  Place(x, Xylophone(MidiToHz(84), 1.0), Frames(0.07), 1.0);
  Trim(x, 0.4, 0.1);
  return x;
}

Mono ButtonCancel() {
  // Two mellow notes falling a fifth.
  Mono x;
  Place(x, Marimba(MidiToHz(76), 1.0), 0, 0.8);
  Place(x, Marimba(MidiToHz(69), 1.0), Frames(0.08), 0.9);
  Trim(x, 0.4, 0.1);
  return x;
}

Mono ButtonToggle() {
  // A little switch: tick, then tock.
  Mono x;
  Place(x, WoodBlock(1500, 1.0), 0, 0.8);
  Place(x, WoodBlock(1100, 1.0), Frames(0.045), 1.0);
  Trim(x, 0.16, 0.02);
  return x;
}

Mono MatchingGrab() {
  // A rising "bloop" as a piece is picked up.
  Mono x = Glide(0.22, 330, 720, 0.05, 0.006, 0.06, 0.2);
  LowPass(x, 6000);
  return x;
}

Mono MatchingCorrect() {
  // A glockenspiel arpeggio C-E-G over a marimba C.
  Mono x;
  Place(x, Marimba(MidiToHz(72), 1.0), 0, 0.5);
  const int notes[] = {84, 88, 91};
  for (int i = 0; i < 3; ++i) Place(x, Glockenspiel(MidiToHz(notes[i]), 1.0), Frames(0.06 * i), 0.6);
  Trim(x, 1.0, 0.3);
  ReverbOnce(x, 0.5, 0.3);
  FadeOut(x, 0.25);
  return x;
}

Mono MatchingComplete() {
  // Ta-ta-ta-taa, ta-taaa: a soft lead fanfare on C major, a marimba chord
  // under the last note, a sparkling glockenspiel run and a cymbal wash.
  Mono x;
  struct { double at, len; int midi; } lead[] = {
      {0.00, 0.11, 67}, {0.13, 0.11, 72}, {0.26, 0.11, 76}, {0.39, 0.34, 79},
      {0.78, 0.11, 76}, {0.91, 0.95, 84},
  };
  for (auto& n : lead) {
    Place(x, SoftLead(MidiToHz(n.midi), n.len, 1.0), Frames(n.at), 0.55);
    Place(x, SoftLead(MidiToHz(n.midi - 12), n.len, 1.0), Frames(n.at), 0.25);
  }
  for (int midi : {60, 64, 67, 72}) Place(x, Marimba(MidiToHz(midi), 1.0), Frames(0.91), 0.3);
  Place(x, Kick(1.0), Frames(0.91), 0.35);
  const int sparkle[] = {84, 88, 91, 96, 100};
  for (int i = 0; i < 5; ++i) Place(x, Glockenspiel(MidiToHz(sparkle[i]), 1.0), Frames(1.0 + 0.07 * i), 0.25);
  Place(x, Shimmer(1.2, 1.0, 77), Frames(0.91), 0.5);
  Trim(x, 2.1, 0.4);
  ReverbOnce(x, 0.45, 0.4);
  FadeOut(x, 0.4);
  return x;
}

Mono DrivingSpeedup() {
  // Wind rushing past: band-passed noise whose centre rises, with a faint
  // rising tone.
  Mono x(Frames(0.7));
  Rng rng(5);
  BandPass band(1.2);
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    double centre = 400 * std::pow(2500.0 / 400.0, std::min(1.0, t / 0.5));
    double env = t < 0.2 ? std::sin(kPi / 2 * t / 0.2) : std::exp(-(t - 0.2) / 0.15);
    x[i] = float(band.Process(float(rng.Signed()), centre) * env * env);
  }
  Mono tone = Glide(0.7, 300, 700, 0.25, 0.15, 0.18);
  Place(x, tone, 0, 0.06);
  LowPass(x, 7000);
  return x;
}

Mono Bonk(double seconds, double fromHz, double toHz, double decayTau, double wobbleHz, double clickHz) {
  Mono x(Frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double t = double(i) / kRate;
    double hz = toHz + (fromHz - toHz) * std::exp(-t / 0.03);
    if (wobbleHz > 0) hz *= 1 + 0.06 * std::sin(2 * kPi * wobbleHz * t) * std::exp(-t / 0.15);
    phase += 2 * kPi * hz / kRate;
    double env = t < 0.001 ? t / 0.001 : std::exp(-(t - 0.001) / decayTau);
    x[i] = float((std::sin(phase) + 0.2 * std::sin(2 * phase)) * env);
  }
  Place(x, WoodBlock(clickHz, 1.0), 0, 0.3);
  LowPass(x, 5000);
  return x;
}

// A toy squeeze horn: honks of a reedy tone (harmonics falling as n^-1.3,
// softened above 3 kHz) with a small upward scoop at each onset. Two
// frequencies sound together for the larger, two-tone horns.
Mono Horn(std::initializer_list<double> hz, double honkSeconds, double gapSeconds, int honks) {
  Mono honk(Frames(honkSeconds));
  double phases[2] = {0, 0};
  int k = 0;
  for (double f0 : hz) {
    double& phase = phases[k++ % 2];
    for (size_t i = 0; i < honk.size(); ++i) {
      double t = double(i) / kRate;
      double hzNow = f0 * (1 - 0.04 * std::exp(-t / 0.02));
      phase += 2 * kPi * hzNow / kRate;
      double v = 0;
      for (int n = 1; n <= 10 && f0 * n < 0.4 * kRate; ++n) v += std::sin(n * phase) / std::pow(n, 1.3);
      double env = std::min(1.0, t / 0.012) * std::min(1.0, (honkSeconds - t) / 0.03);
      honk[i] += float(v * env);
    }
  }
  LowPass(honk, 3000);
  Mono x;
  for (int h = 0; h < honks; ++h) Place(x, honk, Frames(h * (honkSeconds + gapSeconds)), 1.0);
  return x;
}

}  // namespace

std::vector<Clip> MakeEffects() {
  return {
      Finish("button", Button(), 0.6),
      Finish("button_main", ButtonMain(), 0.65),
      Finish("button_cancel", ButtonCancel(), 0.6),
      Finish("button_toggle", ButtonToggle(), 0.55),
      Finish("matching_grab", MatchingGrab(), 0.6),
      Finish("matching_correct", MatchingCorrect(), 0.7),
      Finish("matching_complete", MatchingComplete(), 0.75),
      Finish("driving_speedup", DrivingSpeedup(), 0.6),
      Finish("driving_collide", Bonk(0.3, 420, 170, 0.07, 0, 900), 0.75),
      Finish("driving_collide_l", Bonk(0.5, 300, 95, 0.13, 9, 600), 0.8),
      Finish("driving_horn_s", Horn({740}, 0.11, 0.06, 2), 0.55),
      Finish("driving_horn_m", Horn({494}, 0.15, 0.07, 2), 0.6),
      Finish("driving_horn_l", Horn({294, 370}, 0.2, 0.08, 2), 0.65),
  };
}

}  // namespace synth
