// Score parsing and the song buffer.
#include "Score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace synth {
namespace {

// The views need not end in a zero byte, so the lengths are passed with %.*s. As this never
// returns, callers carry on below it as if the input were good.
[[noreturn]] void Abort(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "pondra_synth: bad %.*s \"%.*s\"\n", int(what.size()), what.data(), int(text.size()),
               text.data());
  std::exit(2);
}

int PitchClass(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
  }
}

// Reads a letter and an optional accidental from the front of `s`.
int ReadClass(std::string_view& s) {
  // Failure returns -1 and leaves `s` as it was; success consumes what was read, so the caller
  // finds the chord's suffix at the front.
  if (s.empty()) return -1;
  int pc = PitchClass(s[0]);
  if (pc < 0) return -1;
  s.remove_prefix(1);
  if (!s.empty() && s[0] == '#') {
    ++pc;
    s.remove_prefix(1);
  } else if (!s.empty() && s[0] == 'b') {
    --pc;
    s.remove_prefix(1);
  }
  // The added 12 keeps the result in 0..11 at both ends: Cb goes from -1 to 11 and B# from 12 to
  // 0.
  return (pc + 12) % 12;
}

}  // namespace

int ParsePitch(std::string_view name) {
  if (name.empty() || PitchClass(name[0]) < 0) Abort("pitch", name);
  int letter = PitchClass(name[0]);
  size_t i = 1;
  int accidental = 0;
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) accidental = name[i++] == '#' ? 1 : -1;
  if (i >= name.size() || name[i] < '0' || name[i] > '9') Abort("pitch", name);
  int octave = std::atoi(std::string(name.substr(i)).c_str());
  // The accidental is added without wrapping, so it may cross an octave: C4 is 60, Bb3 is 58 and
  // Cb4 is 59.
  return 12 * (octave + 1) + letter + accidental;
}

std::vector<Note> ParseNotes(std::string_view text, double startBeat) {
  std::vector<Note> notes;
  std::istringstream in{std::string(text)};
  std::string token;
  double beat = startBeat;
  while (in >> token) {
    auto colon = token.find(':');
    if (colon == std::string::npos) Abort("note", token);
    double beats = std::atof(token.c_str() + colon + 1);
    // atof gives 0 for text that is no number, so a missing length stops here too; the negated
    // test also catches NaN.
    if (!(beats > 0)) Abort("length", token);
    std::string_view pitches = std::string_view(token).substr(0, colon);
    if (pitches != "r") {
      while (!pitches.empty()) {
        auto plus = pitches.find('+');
        // Joined pitches share one onset and length. Without a '+', find returns npos and substr
        // takes the whole rest.
        notes.push_back({beat, beats, ParsePitch(pitches.substr(0, plus))});
        pitches = plus == std::string_view::npos ? std::string_view{} : pitches.substr(plus + 1);
      }
    }
    // Time moves once per token, rests included: "C5:.5 r:.5 E5:1" from beat 0 puts notes at 0 and
    // 1.
    beat += beats;
  }
  return notes;
}

// A chord counts once and a rest counts in full, matching how ParseNotes advances: "C6:3 r:1" is 4
// beats.
double TextBeats(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string token;
  double beats = 0;
  while (in >> token) {
    auto colon = token.find(':');
    if (colon == std::string::npos) Abort("note", token);
    beats += std::atof(token.c_str() + colon + 1);
  }
  return beats;
}

Chord ParseChord(std::string_view symbol) {
  std::string_view s = symbol;
  int root = ReadClass(s);
  if (root < 0) Abort("chord", symbol);
  Chord c{root, {}};
  bool minor = !s.empty() && s[0] == 'm';
  if (minor) s.remove_prefix(1);
  bool seventh = s == "7";
  if (!s.empty() && !seventh) Abort("chord", symbol);
  // Intervals wrap within the octave: Am7 gives 9, 0, 4, 7.
  c.tones = {root, (root + (minor ? 3 : 4)) % 12, (root + 7) % 12};
  if (seventh) c.tones.push_back((root + 10) % 12);
  return c;
}

std::vector<int> Voicing(const Chord& chord, int low) {
  std::vector<int> notes;
  // C++ remainders can be negative, hence the second +12 and %. From low = 55, F major (5, 9, 0)
  // becomes 65, 57, 60, which sorts to 57, 60, 65, so the root need not come first.
  for (int pc : chord.tones) notes.push_back(low + ((pc - low) % 12 + 12) % 12);
  std::sort(notes.begin(), notes.end());
  return notes;
}

Song::Song(double bpm, int beatsPerBar, int bars, double tailSeconds)
    : bpm_(bpm), beatsPerBar_(beatsPerBar), bars_(bars) {
  double beatFrames = kRate * 60.0 / bpm;
  beatFrames_ = size_t(std::llround(beatFrames));
  // A fractional beat would be rounded once and then multiplied by every beat of the loop, so such
  // tempos are refused.
  if (std::fabs(beatFrames - double(beatFrames_)) > 1e-9) {
    std::fprintf(stderr, "pondra_synth: %g bpm is not a whole number of frames per beat\n", bpm);
    std::exit(2);
  }
  loopFrames_ = beatFrames_ * size_t(beatsPerBar) * size_t(bars);
  buffer_ = Stereo(loopFrames_ + Frames(tailSeconds));
}

size_t Song::BeatFrame(double beat) const { return size_t(std::llround(beat * double(beatFrames_))); }

void Song::Add(const Mono& sound, double beat, double gain, double pan) {
  Place(buffer_, sound, BeatFrame(beat), gain, pan);
}

// Frame loopFrames_ + 10 lands on frame 10, and a tail longer than the loop wraps more than once.
// The loop must have at least one frame for the modulo. The buffer itself is left unchanged.
Stereo Song::Finish() {
  Stereo loop(loopFrames_);
  for (size_t i = 0; i < buffer_.frames(); ++i) {
    loop.l[i % loopFrames_] += buffer_.l[i];
    loop.r[i % loopFrames_] += buffer_.r[i];
  }
  return loop;
}

}  // namespace synth
