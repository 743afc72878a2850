// The three music loops. Each is written as chords per bar and a melody per
// bar, then arranged for its instruments:
//   title    C major, 120 bpm, 12 bars: marimba tune with an Alberti marimba
//            accompaniment, round bass, kick, brushed snare and shaker; a
//            glockenspiel doubles the second half.
//   matching F major, 126 bpm, 16 bars: xylophone tune over pizzicato
//            oom-pah strings, soft kick, wood block and shaker.
//   driving  G major, 140 bpm, 16 bars: ocarina-like lead, bouncing octave
//            bass, off-beat electric piano and a kick-snare-hat groove.
// Notes ringing past the end are folded onto the start and the reverb runs
// over the loop as it repeats, so every loop point is seamless.
#include "Clips.h"
#include "Instruments.h"
#include "Score.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>

namespace synth {
namespace {

struct Piece {
  double bpm;
  std::vector<std::string> chords;  // per bar: "C" or two symbols "Dm G" (half a bar each)
  std::vector<std::string> melody;  // per bar, note text
};

// The chords of a bar with their start beat and length in beats.
struct BarChord {
  Chord chord;
  double beat;
  double beats;
};

std::vector<BarChord> ChordsOf(const Piece& p, int bar, int beatsPerBar) {
  std::istringstream in(p.chords[size_t(bar)]);
  std::vector<std::string> symbols;
  for (std::string s; in >> s;) symbols.push_back(s);
  std::vector<BarChord> out;
  double each = double(beatsPerBar) / double(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i)
    out.push_back({ParseChord(symbols[i]), bar * beatsPerBar + double(i) * each, each});
  return out;
}

// Melody notes of the whole piece, checking that every bar is full.
std::vector<Note> MelodyOf(const Piece& p, int beatsPerBar) {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < p.melody.size(); ++bar) {
    if (std::fabs(TextBeats(p.melody[bar]) - beatsPerBar) > 1e-9) {
      std::fprintf(stderr, "pondra_synth: melody bar %zu is not %d beats\n", bar + 1, beatsPerBar);
      std::exit(2);
    }
    auto bn = ParseNotes(p.melody[bar], double(bar) * beatsPerBar);
    notes.insert(notes.end(), bn.begin(), bn.end());
  }
  return notes;
}

int Bass(const Chord& c, int low) { return low + ((c.root - low) % 12 + 12) % 12; }

Clip Master(std::string id, Song& song, double reverbWet) {
  Stereo loop = song.Finish();
  ReverbLoop(loop, reverbWet, 0.8, 0.35);
  Normalize(loop, 0.85);
  return {std::move(id), 2, Interleave(loop)};
}

Clip Title() {
  const Piece p{120,
                {"C", "Am", "F", "G", "C", "Am", "Dm G", "C", "F", "G", "Em Am", "Dm G"},
                {"G4:.5 C5:.5 E5:1 G5:1 E5:1", "A5:1.5 G5:.5 E5:1 C5:1", "F5:1 A5:1 C6:1 A5:1",
                 "G5:2 D5:1 B4:1", "E5:.5 G5:.5 C6:1 B5:.5 C6:.5 G5:1", "A5:1 E5:1 A5:.5 B5:.5 C6:1",
                 "D6:1 A5:1 B5:1 G5:1", "C6:3 r:1", "A5:.5 G5:.5 F5:1 A5:1 C6:1",
                 "B5:.5 A5:.5 G5:1 D5:1 G5:1", "E5:1 G5:1 A5:1 C6:1", "F5:1 A5:1 B5:1 D5:1"}};
  const int bpb = 4, bars = int(p.chords.size());
  Song song(p.bpm, bpb, bars);
  for (const Note& n : MelodyOf(p, bpb)) {
    song.Add(Marimba(MidiToHz(n.midi), 0.9), n.beat, 1.0, 0.0);
    if (n.beat >= 8 * bpb) song.Add(Glockenspiel(MidiToHz(n.midi + 12), 1.0), n.beat, 0.22, 0.3);
  }
  Rng rng(11);
  for (int bar = 0; bar < bars; ++bar) {
    for (const BarChord& bc : ChordsOf(p, bar, bpb)) {
      // Alberti figure in eighths: low, high, middle, high.
      auto v = Voicing(bc.chord, 55);
      const int figure[] = {v[0], v[2], v[1], v[2]};
      for (int e = 0; e < int(bc.beats * 2); ++e)
        song.Add(Marimba(MidiToHz(figure[e % 4]), 1.0), bc.beat + e * 0.5, 0.33, -0.35);
      int root = Bass(bc.chord, 36);
      if (bc.beats >= 4) {
        song.Add(SoftBass(MidiToHz(root), song.Seconds(1.5), 1.0), bc.beat, 0.55, 0.0);
        song.Add(SoftBass(MidiToHz(root + 7), song.Seconds(1.5), 1.0), bc.beat + 2, 0.5, 0.0);
      } else {
        song.Add(SoftBass(MidiToHz(root), song.Seconds(1.6), 1.0), bc.beat, 0.55, 0.0);
      }
    }
    double b = bar * bpb;
    song.Add(Kick(1.0), b, 0.6, 0.0);
    song.Add(Kick(1.0), b + 2, 0.55, 0.0);
    song.Add(Snare(1.0, 100 + bar * 2), b + 1, 0.22, 0.1);
    song.Add(Snare(1.0, 101 + bar * 2), b + 3, 0.22, 0.1);
    for (int e = 0; e < 8; ++e)
      song.Add(Shaker(1.0, 1000 + bar * 8 + e), b + e * 0.5, (e % 2 ? 0.34 : 0.22) * (0.9 + 0.2 * rng.Uniform()), 0.4);
  }
  return Master("title", song, 0.18);
}

Clip Matching() {
  const Piece p{126,
                {"F", "Bb", "C", "F", "F", "Bb", "C7", "F", "Dm", "Gm", "C", "F", "Bb", "C", "F", "C7"},
                {"C5:.5 F5:.5 A5:.5 F5:.5 C6:1 A5:1", "Bb5:.5 A5:.5 G5:.5 F5:.5 D5:1 F5:1",
                 "E5:.5 G5:.5 C6:.5 Bb5:.5 G5:1 E5:1", "F5:1 A5:1 F5:1 r:1",
                 "A5:.5 A5:.5 C6:1 A5:.5 A5:.5 F5:1", "Bb5:.5 Bb5:.5 D6:1 Bb5:.5 A5:.5 G5:1",
                 "G5:.5 A5:.5 Bb5:.5 C6:.5 E5:1 G5:1", "F5:1.5 r:.5 C5:1 r:1",
                 "D5:.5 F5:.5 A5:1 D6:1 A5:1", "G5:.5 Bb5:.5 D6:1 Bb5:1 G5:1",
                 "C6:.5 Bb5:.5 A5:.5 G5:.5 E5:1 C5:1", "F5:.5 G5:.5 A5:.5 Bb5:.5 C6:2",
                 "D6:.5 C6:.5 Bb5:.5 A5:.5 Bb5:1 F5:1", "E5:.5 F5:.5 G5:.5 A5:.5 Bb5:1 G5:1",
                 "A5:1 F5:1 C6:1 A5:1", "G5:1 E5:1 C5:.5 D5:.5 E5:.5 G5:.5"}};
  const int bpb = 4, bars = int(p.chords.size());
  Song song(p.bpm, bpb, bars);
  for (const Note& n : MelodyOf(p, bpb)) {
    song.Add(Xylophone(MidiToHz(n.midi), 0.85), n.beat, 1.0, 0.1);
    if (n.beat >= 8 * bpb) song.Add(Glockenspiel(MidiToHz(n.midi + 12), 1.0), n.beat, 0.16, 0.35);
  }
  Rng rng(23);
  const double strumBeats = 0.02;  // between the strings of a plucked chord
  for (int bar = 0; bar < bars; ++bar) {
    for (const BarChord& bc : ChordsOf(p, bar, bpb)) {
      int root = Bass(bc.chord, 41);
      // Oom-pah: bass string on 1 and 3, the chord on 2 and 4.
      song.Add(Pluck(MidiToHz(root), 1.0, 0.35), bc.beat, 0.75, -0.05);
      song.Add(Pluck(MidiToHz(root + 7 - (root + 7 >= 53 ? 12 : 0)), 1.0, 0.35), bc.beat + 2, 0.7, -0.05);
      auto v = Voicing(bc.chord, 57);
      for (double beat : {bc.beat + 1, bc.beat + 3})
        for (size_t i = 0; i < v.size() && i < 3; ++i)
          song.Add(Pluck(MidiToHz(v[i]), 1.0, 0.22), beat + strumBeats * double(i), 0.3, -0.35);
    }
    double b = bar * bpb;
    song.Add(Kick(1.0), b, 0.45, 0.0);
    song.Add(Kick(1.0), b + 2, 0.4, 0.0);
    song.Add(WoodBlock(700, 1.0), b + 1, 0.16, 0.3);
    song.Add(WoodBlock(700, 1.0), b + 3, 0.16, 0.3);
    for (int e = 0; e < 8; ++e)
      song.Add(Shaker(1.0, 3000 + bar * 8 + e), b + e * 0.5, (e % 2 ? 0.26 : 0.16) * (0.9 + 0.2 * rng.Uniform()), 0.45);
  }
  return Master("matching", song, 0.15);
}

Clip Driving() {
  const Piece p{140,
                {"G", "G", "C", "C", "Em", "Em", "D", "D", "G", "G", "C", "C", "Am", "D", "G", "D"},
                {"D5:.5 G5:.5 r:.5 G5:.5 A5:.5 B5:1 G5:.5", "A5:.5 B5:.5 D6:1 B5:1 r:1",
                 "C6:.5 B5:.5 r:.5 A5:.5 G5:.5 E5:1 G5:.5", "E5:1 C5:1 E5:.5 G5:.5 r:1",
                 "B5:.5 G5:.5 r:.5 E5:.5 G5:.5 B5:1 D6:.5", "E6:1 D6:.5 B5:.5 G5:1 r:1",
                 "A5:.5 F#5:.5 r:.5 D5:.5 F#5:.5 A5:1 D6:.5", "C6:1 A5:1 F#5:1 D5:1",
                 "D5:.5 G5:.5 r:.5 G5:.5 A5:.5 B5:1 G5:.5", "D6:.5 E6:.5 D6:1 B5:1 r:1",
                 "E6:.5 D6:.5 r:.5 C6:.5 B5:.5 A5:1 G5:.5", "E5:1 G5:1 C6:1 r:1",
                 "C6:.5 B5:.5 A5:.5 E5:.5 A5:1 C6:1", "B5:.5 A5:.5 F#5:.5 D5:.5 F#5:1 A5:1",
                 "G5:1 B5:.5 D6:.5 G6:1 D6:1", "C6:.5 B5:.5 A5:.5 F#5:.5 D5:1 r:1"}};
  const int bpb = 4, bars = int(p.chords.size());
  Song song(p.bpm, bpb, bars);
  for (const Note& n : MelodyOf(p, bpb)) {
    song.Add(SoftLead(MidiToHz(n.midi), song.Seconds(n.beats * 0.85), 1.0), n.beat, 0.6, 0.0);
    if (n.beat >= 8 * bpb) song.Add(Glockenspiel(MidiToHz(n.midi + 12), 1.0), n.beat, 0.12, 0.35);
  }
  Rng rng(37);
  for (int bar = 0; bar < bars; ++bar) {
    for (const BarChord& bc : ChordsOf(p, bar, bpb)) {
      int root = Bass(bc.chord, 36);
      for (int e = 0; e < int(bc.beats * 2); ++e) {
        int midi = root + (e % 2 ? 12 : 0);
        song.Add(SoftBass(MidiToHz(midi), song.Seconds(0.35), 1.0), bc.beat + e * 0.5, e % 2 ? 0.32 : 0.5, 0.0);
      }
      auto v = Voicing(bc.chord, 55);
      for (int k = 0; k < int(bc.beats); ++k)
        for (int midi : v) song.Add(ElectricPiano(MidiToHz(midi), song.Seconds(0.25), 1.0), bc.beat + k + 0.5, 0.13, -0.3);
    }
    double b = bar * bpb;
    song.Add(Kick(1.0), b, 0.75, 0.0);
    song.Add(Kick(1.0), b + 1.5, 0.45, 0.0);
    song.Add(Kick(1.0), b + 2, 0.7, 0.0);
    song.Add(Snare(1.0, 500 + bar * 3), b + 1, 0.36, 0.1);
    song.Add(Snare(1.0, 501 + bar * 3), b + 3, 0.36, 0.1);
    if (bar % 8 == 7) song.Add(Snare(1.0, 502 + bar * 3), b + 3.5, 0.24, 0.1);
    for (int e = 0; e < 8; ++e)
      song.Add(HiHat(1.0, 6000 + bar * 8 + e), b + e * 0.5, (e % 2 ? 0.34 : 0.22) * (0.9 + 0.2 * rng.Uniform()), 0.35);
  }
  return Master("driving", song, 0.12);
}

}  // namespace

std::vector<Clip> MakeMusic() {
  // The tracks are independent: render them side by side.
  auto title = std::async(std::launch::async, Title);
  auto matching = std::async(std::launch::async, Matching);
  auto driving = std::async(std::launch::async, Driving);
  return {title.get(), matching.get(), driving.get()};
}

}  // namespace synth
