#include "game/core/web/BrowserSoundLoading.h"

#include "engine/base/Log.h"
#include "game/core/SoundManagerBuilder.h"

#include <utility>

namespace Kavuri::Pondra {
namespace {

constexpr const char* kTitleMusic = "title";  // the boot scene starts the title, whose music comes first

void WarnFailures(const std::vector<engine::BrowserSounds::Sound>& sounds) {
  for (const auto& s : sounds)
    if (!s.ok) engine::Log::Warning("[audio] the page's sound " + s.id + ": " + s.error);
}

}  // namespace

std::vector<std::string> FirstFrameSoundIds() {
  std::vector<std::string> ids = EffectSoundIds();
  ids.insert(ids.begin(), kTitleMusic);
  return ids;
}

std::vector<std::string> LaterSoundIds() {
  std::vector<std::string> ids;
  for (const auto& id : MusicSoundIds())
    if (id != kTitleMusic) ids.push_back(id);
  return ids;
}

void LoadBrowserSounds(const std::string& source, const std::string& folder, BrowserSoundsDone ready,
                       BrowserSoundsDone finished) {
  engine::BrowserSounds::Reserve(
      source, folder, LaterSoundIds(),
      [source, folder, ready = std::move(ready), finished = std::move(finished)](const auto& reserved) mutable {
        WarnFailures(reserved);
        engine::BrowserSounds::Decode(
            source, folder, FirstFrameSoundIds(),
            [source, folder, ready = std::move(ready), finished = std::move(finished)](const auto& first) mutable {
              WarnFailures(first);
              if (ready) ready(first);
              engine::BrowserSounds::Decode(source, folder, LaterSoundIds(),
                                            [finished = std::move(finished)](const auto& later) {
                                              WarnFailures(later);
                                              if (finished) finished(later);
                                            });
            });
      });
}

}  // namespace Kavuri::Pondra
