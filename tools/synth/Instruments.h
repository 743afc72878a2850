// The synthesizer's instruments. Each call renders one note as a mono buffer
// that starts at its onset and ends when the sound has died away. Mallets
// and plucks ring by themselves; the held instruments take a length in
// seconds and release after it. Velocity scales the level (about 0 to 1).
#pragma once
#include "Dsp.h"

namespace synth {

Mono Marimba(double hz, double velocity);
Mono Glockenspiel(double hz, double velocity);
Mono Xylophone(double hz, double velocity);
// A plucked (pizzicato) string; `ringSeconds` is its fundamental's decay.
Mono Pluck(double hz, double velocity, double ringSeconds = 0.3);
Mono SoftBass(double hz, double seconds, double velocity);
// A rounded, flute-like lead with gentle vibrato.
Mono SoftLead(double hz, double seconds, double velocity);
// A two-operator FM electric piano.
Mono ElectricPiano(double hz, double seconds, double velocity);

Mono Kick(double velocity);
Mono Snare(double velocity, uint64_t seed);
Mono Shaker(double velocity, uint64_t seed);
Mono HiHat(double velocity, uint64_t seed);
Mono WoodBlock(double hz, double velocity);
// A soft cymbal wash.
Mono Shimmer(double seconds, double velocity, uint64_t seed);

}  // namespace synth
