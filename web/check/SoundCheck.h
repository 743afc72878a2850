// The platform check's sounds: the game's own Opus files decoded by the
// browser into WAV files, read back as clips and played through the mixer.
#pragma once

namespace engine {
class World;
}

namespace web_check {

// Puts the sound check on an object of its own in `world`; it reports
// through the trace ("web_check" lines, events "sounds_*").
void StartSoundCheck(engine::World& world);

}  // namespace web_check
