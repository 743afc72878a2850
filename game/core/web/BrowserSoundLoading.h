// The game's sounds in the browser page: decoded by the browser from the
// page's Opus files into the WAV files BuildSoundManager reads. Every file is
// first reserved (silent, at its final length), and every clip streams from
// its file (BuildSoundManager in the browser), so the game starts without
// waiting for any sound: the effects, then the title music, then the play
// scenes' music are decoded while the title shows, each heard as soon as its
// samples are in. Browser build only.
#pragma once
#include "engine/audio/web/BrowserSounds.h"

#include <functional>
#include <string>
#include <vector>

namespace Kavuri::Pondra {

using BrowserSoundsDone = std::function<void(const std::vector<engine::BrowserSounds::Sound>&)>;

// The sounds in the order they are decoded: the effects (a first tap on the
// title wants one), the title music, the other music.
std::vector<std::string> SoundIdsInDecodingOrder();

// Reserves every sound's file, calls `ready` with the reserved sounds (start
// the game there), then decodes them in SoundIdsInDecodingOrder's order
// (one group after the other, the files of a group side by side) and calls
// `finished` with the decoded sounds. `source` is the URL of the Opus files
// and their sounds.json relative to the page ("sounds"), `folder` the asset
// root's sounds folder in the page's file system ("/assets/sounds"). A sound
// that fails is logged as a warning and stays silent: the game plays on
// without it, as with a missing file on the desktop.
void LoadBrowserSounds(const std::string& source, const std::string& folder, BrowserSoundsDone ready,
                       BrowserSoundsDone finished = {});

}  // namespace Kavuri::Pondra
