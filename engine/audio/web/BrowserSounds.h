// BrowserSounds: the page's sounds arrive as Opus files (made at build time
// by web/encode_sounds.py, with a manifest sounds.json beside them); the
// browser decodes them (Web Audio's decodeAudioData at 44100 Hz) and they are
// written as 16-bit PCM WAV files into the page's file system, where the
// game's Assets find them and AudioClip reads them as on the desktop. The
// fetches and decodes run in the browser side by side; completion comes back
// on the page's main thread from its event loop. Browser build only.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class BrowserSounds {
public:
  static constexpr int kRate = 44100;  // the rate of every WAV written

  // How one sound ended.
  struct Sound {
    std::string id;
    bool ok = false;
    int channels = 0;
    long long frames = 0;     // at kRate
    double milliseconds = 0;  // from the call to the written file
    std::string error;        // when not ok
  };
  using Done = std::function<void(const std::vector<Sound>&)>;

  // For every id: fetches `source`/<id>'s file named in `source`/sounds.json
  // (`source` is a URL relative to the page, such as "sounds"), decodes it
  // and writes `folder`/<id>.wav (the folder is made when missing), exactly
  // the manifest's length and channel count. A file written by Reserve is
  // filled in place, so clips already streaming from it go on with the real
  // samples. `done` runs once, when every id has ended, with the sounds in
  // the order of `ids`.
  static void Decode(const std::string& source, const std::string& folder, const std::vector<std::string>& ids,
                     Done done);

  // Writes `folder`/<id>.wav for every id as silence of the sound's final
  // length and channel count (from the manifest), at once, so that a clip
  // can be streamed from it before Decode has filled it in.
  static void Reserve(const std::string& source, const std::string& folder, const std::vector<std::string>& ids,
                      Done done);
};

}  // namespace engine
