// The clips the game asks for by id: three looping music tracks and the
// sound effects.
#pragma once
#include "Dsp.h"

#include <string>
#include <vector>

namespace synth {

struct Clip {
  std::string id;     // file name without ".wav"
  int channels;       // 1 or 2
  Mono samples;       // interleaved
};

// "title", "matching", "driving": stereo loops of whole bars.
std::vector<Clip> MakeMusic();
// The thirteen effects, mono.
std::vector<Clip> MakeEffects();

}  // namespace synth
