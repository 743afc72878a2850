// Audio events: what an audio source was asked to do, handed to the
// AudioSystem's observer (tools, traces).
#pragma once
#include <string>

namespace engine {

class AudioSource;

struct AudioEvent {
  enum class Kind { Play, Stop, Pause, UnPause, Mute, Unmute, OneShot };
  Kind kind;
  const AudioSource* source;
  std::string clip;  // clip name, empty without a clip
  double at = 0;     // audio-clock start of Play, else the audio time of the request
};

}  // namespace engine
