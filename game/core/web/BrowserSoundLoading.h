// The game's sounds in the browser page: decoded by the browser from the
// page's Opus files into the WAV files BuildSoundManager reads. What the
// first frame needs (the effects and the title music) is decoded before the
// game starts; the play scenes' music follows while the title shows, its
// files reserved beforehand (silent, at their final length) so that the
// boot scene's music catalogue can stream from them at once. Browser build
// only.
#pragma once
#include "engine/audio/web/BrowserSounds.h"

#include <functional>
#include <string>
#include <vector>

namespace Kavuri::Pondra {

using BrowserSoundsDone = std::function<void(const std::vector<engine::BrowserSounds::Sound>&)>;

// Whether the title music is decoded before `ready` (the first frame opens
// with it) or right after, reserved silent meanwhile and heard as soon as its
// samples are in (the title shows without waiting for the biggest file).
enum class TitleMusic { BeforeReady, AfterReady };

// The sounds decoded before the game starts, and those decoded after.
std::vector<std::string> FirstFrameSoundIds();
std::vector<std::string> LaterSoundIds();

// Reserves the later sounds' files, decodes the first-frame sounds, then
// calls `ready` with them (start the game there) and decodes the later ones,
// calling `finished` with those. `source` is the URL of the Opus files and
// their sounds.json relative to the page ("sounds"), `folder` the asset
// root's sounds folder in the page's file system ("/assets/sounds"). A sound
// that fails is logged as a warning and left out: the game plays on without
// it, as with a missing file on the desktop. With TitleMusic::AfterReady the
// title music is reserved with the later sounds and decoded first after
// `ready`; `finished` still gets the later sounds only.
void LoadBrowserSounds(const std::string& source, const std::string& folder, BrowserSoundsDone ready,
                       BrowserSoundsDone finished = {}, TitleMusic title = TitleMusic::BeforeReady);

}  // namespace Kavuri::Pondra
