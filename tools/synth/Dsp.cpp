// Synthesizer building blocks: oscillators, envelopes, filters, reverb, WAV.
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {

// The shifts scramble the state, and the multiplication affects only the returned value. Keeping
// the top 53 bits and dividing by 2^53 fills a double exactly, so the largest result is 1 - 2^-53.
double Rng::Uniform() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return double((s_ * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
}

// Negative times become 0 before the conversion to an unsigned type. 0.07 s gives 3087 frames.
size_t Frames(double seconds) { return size_t(std::llround(std::max(0.0, seconds) * kRate)); }

// Note 69 is 440 Hz and 12 notes make an octave, so 81 gives 880 Hz.
double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

void AddPartial(Mono& out, size_t at, double hz, double amp, double tauSeconds, double phase) {
  // Partials near Nyquist alias into harshness: leave them out.
  if (hz <= 0 || hz > 0.4 * kRate || amp == 0) return;
  // Sine and cosine are computed once, then (c, s) is rotated by w per frame, which avoids a sin
  // call for each sample.
  const double w = 2 * kPi * hz / kRate;
  const double cw = std::cos(w), sw = std::sin(w);
  double c = std::cos(phase), s = std::sin(phase);
  double a = amp;
  const double decay = std::exp(-1.0 / (tauSeconds * kRate));
  // 1e-4 of the starting level is -80 dB, reached after about 9.2 time constants.
  const double quiet = std::fabs(amp) * 1e-4;
  for (size_t i = at, n = 0; i < out.size() && std::fabs(a) > quiet; ++i, ++n) {
    out[i] += float(a * s);
    // The new cosine waits in nc because the sine update still needs the old one.
    double nc = c * cw - s * sw;
    s = s * cw + c * sw;
    c = nc;
    a *= decay;
    if ((n & 4095) == 4095) {  // keep the rotating phasor on the unit circle
      double m = 1.0 / std::sqrt(c * c + s * s);
      c *= m;
      s *= m;
    }
  }
}

void FadeIn(Mono& x, double seconds) {
  size_t n = std::min(x.size(), Frames(seconds));
  // Gain starts at exactly 0 and ends at (n - 1) / n; with n = 0 the loop never divides.
  for (size_t i = 0; i < n; ++i) x[i] *= float(double(i) / double(n));
}

void FadeOut(Mono& x, double seconds) {
  size_t n = std::min(x.size(), Frames(seconds));
  for (size_t i = 0; i < n; ++i) x[x.size() - 1 - i] *= float(double(i) / double(n));
}

void Release(Mono& x, double holdSeconds, double releaseSeconds) {
  // At least one release frame keeps the ramp's divisor above zero. A sound shorter than the hold
  // passes through unchanged.
  size_t hold = Frames(holdSeconds), rel = std::max<size_t>(1, Frames(releaseSeconds));
  if (x.size() > hold + rel) x.resize(hold + rel);
  for (size_t i = hold; i < x.size(); ++i) x[i] *= float(1.0 - double(i - hold) / double(rel));
}

void LowPass(Mono& x, double cutoffHz) {
  // The share of the remaining distance to the input that y covers per sample: about 0.35 for a
  // 3000 Hz cutoff.
  const double a = 1.0 - std::exp(-2 * kPi * cutoffHz / kRate);
  double y = 0;
  for (auto& v : x) {
    y += a * (v - y);
    v = float(y);
  }
}

// Tracks the low frequencies as LowPass does and subtracts them from the input.
void HighPass(Mono& x, double cutoffHz) {
  const double a = 1.0 - std::exp(-2 * kPi * cutoffHz / kRate);
  double low = 0;
  for (auto& v : x) {
    low += a * (v - low);
    v = float(v - low);
  }
}

// Coefficients are recomputed on every call so the centre may move, while the last two inputs and
// outputs carry over. Feed samples in order, with a separate object for each signal. Gain at the
// centre is 1.
float BandPass::Process(float in, double centreHz) {
  const double w0 = 2 * kPi * std::clamp(centreHz, 20.0, 0.45 * kRate) / kRate;
  const double alpha = std::sin(w0) / (2 * q_);
  const double a0 = 1 + alpha, a1 = -2 * std::cos(w0), a2 = 1 - alpha;
  double y = (alpha * in - alpha * x2_ - a1 * y1_ - a2 * y2_) / a0;
  x2_ = x1_;
  x1_ = in;
  y2_ = y1_;
  y1_ = y;
  return float(y);
}

void Place(Stereo& track, const Mono& note, size_t frame, double gain, double pan) {
  // Pan -1..1 maps to an angle of 0..pi/2. The sqrt(2) factor makes a centred note play at plain
  // gain in both channels; hard left gives 1.41 and 0.
  const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4;
  const float gl = float(gain * std::cos(angle) * std::sqrt(2.0));
  const float gr = float(gain * std::sin(angle) * std::sqrt(2.0));
  for (size_t i = 0; i < note.size() && frame + i < track.frames(); ++i) {
    track.l[frame + i] += note[i] * gl;
    track.r[frame + i] += note[i] * gr;
  }
}

void Place(Mono& track, const Mono& note, size_t frame, double gain) {
  // Unlike the stereo version, this grows the track to fit the note, so a sound can be built up
  // from an empty buffer.
  if (track.size() < frame + note.size()) track.resize(frame + note.size(), 0.0f);
  for (size_t i = 0; i < note.size(); ++i) track[frame + i] += float(note[i] * gain);
}

// ---- reverb ----

namespace {
// Each value is a delay length; differing lengths keep the echoes from piling up on the same
// frames.
constexpr int kCombTuning[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};  // frames at 44100 Hz
constexpr int kAllPassTuning[] = {556, 441, 341, 225};
// The right channel's delays are this many frames longer, which is the only source of stereo
// width, as both sides get the same input.
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kWetScale = 3.0f;
}  // namespace

Reverb::Reverb(double roomFeedback, double damping) : feedback_(roomFeedback), damp_(damping) {
  for (int t : kCombTuning) {
    combsL_.push_back({Mono(size_t(t), 0.0f)});
    combsR_.push_back({Mono(size_t(t + kStereoSpread), 0.0f)});
  }
  for (int t : kAllPassTuning) {
    allpassL_.push_back({Mono(size_t(t), 0.0f)});
    allpassR_.push_back({Mono(size_t(t + kStereoSpread), 0.0f)});
  }
}

float Reverb::RunComb(Comb& c, float in) {
  float out = c.buf[c.i];
  // A low-pass inside the feedback path: the higher damp_ is, the faster the treble dies away with
  // each trip round the buffer.
  c.store = float(out * (1 - damp_) + c.store * damp_);
  c.buf[c.i] = float(in + c.store * feedback_);
  if (++c.i == c.buf.size()) c.i = 0;
  return out;
}

float Reverb::RunAllPass(AllPass& a, float in) {
  float held = a.buf[a.i];
  a.buf[a.i] = in + held * 0.5f;
  if (++a.i == a.buf.size()) a.i = 0;
  return held - in;
}

// The combs run side by side and are summed; the all-passes then run in series to smear the
// echoes.
void Reverb::Process(float inL, float inR, float& outL, float& outR) {
  float in = (inL + inR) * kInputGain;
  float l = 0, r = 0;
  for (auto& c : combsL_) l += RunComb(c, in);
  for (auto& c : combsR_) r += RunComb(c, in);
  for (auto& a : allpassL_) l = RunAllPass(a, l);
  for (auto& a : allpassR_) r = RunAllPass(a, r);
  outL = l * kWetScale;
  outR = r * kWetScale;
}

void ReverbLoop(Stereo& loop, double wet, double roomFeedback, double damping) {
  const size_t n = loop.frames();
  Reverb reverb(roomFeedback, damping);
  Stereo tail(n);
  // The first pass fills the delay lines, and the second overwrites tail with the reverb already
  // ringing from the loop's end. The dry loop must stay unchanged until both are done.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) reverb.Process(loop.l[i], loop.r[i], tail.l[i], tail.r[i]);
  const double a = 1.0 - std::exp(-2 * kPi * 20.0 / kRate);  // DC blocker corner
  for (Mono* ch : {&loop.l, &loop.r}) {
    Mono& x = *ch;
    const Mono& w = ch == &loop.l ? tail.l : tail.r;
    for (size_t i = 0; i < n; ++i) x[i] += float(w[i] * wet);
    double low = 0;
    // A separate output buffer lets the second pass read the same input again, with low already
    // settled by the first.
    Mono y(n);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < n; ++i) {
        low += a * (x[i] - low);
        y[i] = float(x[i] - low);
      }
    x.swap(y);
  }
}

void ReverbOnce(Mono& x, double wet, double tailSeconds) {
  // The added silence gives the reverb room to ring out after the sound stops.
  x.resize(x.size() + Frames(tailSeconds), 0.0f);
  Reverb reverb(0.72, 0.45);
  for (auto& v : x) {
    float l, r;
    reverb.Process(v, v, l, r);
    v += float((l + r) * 0.5 * wet);
  }
  FadeOut(x, std::min(0.05, tailSeconds));
}

void Normalize(Mono& x, double peak) {
  float m = 0;
  for (float v : x) m = std::max(m, std::fabs(v));
  // Silence is left alone, which avoids dividing by zero.
  if (m > 0)
    for (auto& v : x) v = float(v * (peak / m));
}

void Normalize(Stereo& x, double peak) {
  float m = 0;
  // One peak is taken over both channels, so a shared gain preserves the stereo balance.
  for (size_t i = 0; i < x.frames(); ++i) m = std::max({m, std::fabs(x.l[i]), std::fabs(x.r[i])});
  if (m > 0)
    for (size_t i = 0; i < x.frames(); ++i) {
      x.l[i] = float(x.l[i] * (peak / m));
      x.r[i] = float(x.r[i] * (peak / m));
    }
}

Mono Interleave(const Stereo& x) {
  Mono out(x.frames() * 2);
  for (size_t i = 0; i < x.frames(); ++i) {
    out[2 * i] = x.l[i];
    out[2 * i + 1] = x.r[i];
  }
  return out;
}

namespace {
// Writes the low byte first, as WAV requires: 44100 in four bytes becomes 44 AC 00 00.
void Put(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), f);
}
}  // namespace

bool WriteWav(const std::string& path, int channels, const Mono& interleaved) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t dataBytes = uint32_t(interleaved.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  Put(f, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put(f, 16, 4);
  Put(f, 1, 2);  // PCM
  Put(f, uint32_t(channels), 2);
  Put(f, kRate, 4);
  Put(f, uint32_t(kRate * channels * 2), 4);
  Put(f, uint32_t(channels * 2), 2);
  Put(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  Put(f, dataBytes, 4);
  // Full scale 1.0 becomes 32767, and louder samples are clamped so they cannot wrap round to the
  // opposite sign.
  std::vector<int16_t> pcm(interleaved.size());
  for (size_t i = 0; i < interleaved.size(); ++i)
    pcm[i] = int16_t(std::clamp<long>(std::lround(interleaved[i] * 32767.0), -32768, 32767));
  bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
  // fclose comes first so the file is closed even after a short write, and its result catches
  // errors in flushing buffered data.
  return std::fclose(f) == 0 && ok;
}

}  // namespace synth
