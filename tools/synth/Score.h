// Scores for the synthesizer: notes written as text, chord symbols and a
// loop-length song buffer measured in beats.
//
// Note text: space-separated tokens "PITCH:BEATS", where PITCH is a name with
// an optional sharp or flat and an octave ("C5", "F#4", "Bb3"; C4 is middle
// C), several pitches joined by '+' for a chord ("C4+E4+G4"), or "r" for a
// rest. BEATS may be fractional (".5").
#pragma once
#include "Dsp.h"

#include <string>
#include <string_view>
#include <vector>

namespace synth {

struct Note {
  double beat;    // onset, beats from the song's start
  double beats;   // written length
  int midi;       // MIDI note number
};

int ParsePitch(std::string_view name);  // MIDI number; aborts on a bad name
// Notes of `text` laid end to end from `startBeat`; rests leave gaps.
std::vector<Note> ParseNotes(std::string_view text, double startBeat = 0);
// Total length in beats of a note text.
double TextBeats(std::string_view text);

// A chord symbol: root with optional sharp or flat, then "", "m", "7" or "m7".
struct Chord {
  int root;                // pitch class, C = 0
  std::vector<int> tones;  // pitch classes, root first
};
Chord ParseChord(std::string_view symbol);
// The chord's tones as MIDI notes in [low, low + 12), ascending.
std::vector<int> Voicing(const Chord& chord, int low);

// A looping piece: a whole number of bars, each of a whole number of frames.
class Song {
public:
  Song(double bpm, int beatsPerBar, int bars, double tailSeconds = 4.0);

  size_t loopFrames() const { return loopFrames_; }
  size_t BeatFrame(double beat) const;
  double Seconds(double beats) const { return beats * 60.0 / bpm_; }
  int beatsPerBar() const { return beatsPerBar_; }
  int bars() const { return bars_; }

  void Add(const Mono& sound, double beat, double gain, double pan);
  // Folds what rings past the loop's end onto its start and returns the loop.
  Stereo Finish();

private:
  double bpm_;
  int beatsPerBar_;
  int bars_;
  size_t beatFrames_;
  size_t loopFrames_;
  Stereo buffer_;
};

}  // namespace synth
