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
                       BrowserSoundsDone finished, TitleMusic title) {
  const bool titleLater = title == TitleMusic::AfterReady;
  std::vector<std::string> reserved = LaterSoundIds();
  std::vector<std::string> first = FirstFrameSoundIds();
  if (titleLater) {
    reserved.insert(reserved.begin(), kTitleMusic);
    first = EffectSoundIds();
  }
  // The later music, once what comes before it is in.
  auto decodeLater = [source, folder, finished = std::move(finished)]() mutable {
    engine::BrowserSounds::Decode(source, folder, LaterSoundIds(), [finished = std::move(finished)](const auto& later) {
      WarnFailures(later);
      if (finished) finished(later);
    });
  };
  engine::BrowserSounds::Reserve(
      source, folder, reserved,
      [source, folder, first, titleLater, ready = std::move(ready), decodeLater = std::move(decodeLater)](
          const auto& reservedSounds) mutable {
        WarnFailures(reservedSounds);
        engine::BrowserSounds::Decode(
            source, folder, first,
            [source, folder, titleLater, ready = std::move(ready),
             decodeLater = std::move(decodeLater)](const auto& firstSounds) mutable {
              WarnFailures(firstSounds);
              if (ready) ready(firstSounds);
              if (!titleLater) return decodeLater();
              engine::BrowserSounds::Decode(source, folder, {kTitleMusic},
                                            [decodeLater = std::move(decodeLater)](const auto& titleSound) mutable {
                                              WarnFailures(titleSound);
                                              decodeLater();
                                            });
            });
      });
}

}  // namespace Kavuri::Pondra
