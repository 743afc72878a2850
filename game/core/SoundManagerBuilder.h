// Builds the boot scene's sound manager: the music source and the
// SoundManager with its two catalogues, every clip loaded from
// assets/sounds/<id>.wav.
#pragma once
#include <string>
#include <vector>

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace Kavuri::Pondra {

// Puts the music AudioSource and the SoundManager on `root`. Call it from a
// scene or template builder, so the catalogues are filled in before the
// SoundManager's creation hook runs. Gives the world an AudioSystem (silent
// when headless) if it has none yet. A missing or unreadable sound file is
// logged as a warning and leaves its entry without a clip.
void BuildSoundManager(engine::World& world, engine::GameObject& root);

// Whether the effects stream from their files, as the music does, rather
// than being read into memory: where the platform fills the files in after
// the game has started (the browser's, game/core/web/BrowserSoundLoading),
// not on the desktop, whose files are complete.
bool EffectsStreamed();

// The ids of the two catalogues in their order, one sounds/<id>.wav each.
const std::vector<std::string>& MusicSoundIds();
const std::vector<std::string>& EffectSoundIds();

}  // namespace Kavuri::Pondra
