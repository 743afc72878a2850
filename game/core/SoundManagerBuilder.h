// Builds the boot scene's sound manager: the music source and the
// SoundManager with its two catalogues, every clip loaded from
// assets/sounds/<id>.wav.
#pragma once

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

}  // namespace Kavuri::Pondra
