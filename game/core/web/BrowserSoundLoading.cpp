/*
 * Loads the page's sounds as a chain of callbacks. LoadBrowserSounds reserves the files, and its
 * callback starts DecodeFrom, which decodes one group and calls itself for the next from that
 * group's callback. The group list and the growing result list are shared by pointer along the
 * chain, so both live until the last callback is done. DecodingGroups supplies the order for
 * reserving as well as decoding.
 */
#include "game/core/web/BrowserSoundLoading.h"

#include "engine/base/Log.h"
#include "game/core/SoundManagerBuilder.h"

#include <memory>
#include <utility>

namespace Kavuri::Pondra {
namespace {

constexpr const char* kTitleMusic = "title";  // the boot scene starts the title, whose music comes first

// Only logs: a failed sound stays in its list with ok false, and the chain goes on to the next
// step.
void WarnFailures(const std::vector<engine::BrowserSounds::Sound>& sounds) {
  for (const auto& s : sounds)
    if (!s.ok) engine::Log::Warning("[audio] the page's sound " + s.id + ": " + s.error);
}

// The decoding groups, in order.
std::vector<std::vector<std::string>> DecodingGroups() {
  std::vector<std::string> later;
  // Leaves "matching" and "driving". A music id added to the catalogue lands in this last group
  // without a change here.
  for (const auto& id : MusicSoundIds())
    if (id != kTitleMusic) later.push_back(id);
  return {EffectSoundIds(), {kTitleMusic}, later};
}

using Sounds = std::vector<engine::BrowserSounds::Sound>;

// Decodes groups[index..] one after the other, collecting into `decoded`.
void DecodeFrom(std::shared_ptr<const std::vector<std::vector<std::string>>> groups, size_t index,
                const std::string& source, const std::string& folder, std::shared_ptr<Sounds> decoded,
                BrowserSoundsDone finished) {
  // Past the last group, so with three groups at index 3. The callback may be empty, as it is by
  // default in LoadBrowserSounds.
  if (index == groups->size()) {
    if (finished) finished(*decoded);
    return;
  }
  // The strings are captured by value because this function's reference parameters may be gone
  // when the callback runs.
  engine::BrowserSounds::Decode(source, folder, (*groups)[index],
                                [groups, index, source, folder, decoded, finished = std::move(finished)](
                                    const Sounds& group) mutable {
                                  WarnFailures(group);
                                  decoded->insert(decoded->end(), group.begin(), group.end());
                                  DecodeFrom(groups, index + 1, source, folder, decoded, std::move(finished));
                                });
}

}  // namespace

// The page reserves every sound's file silent and decodes into it while the
// title shows.
bool EffectsStreamed() { return true; }

std::vector<std::string> SoundIdsInDecodingOrder() {
  std::vector<std::string> ids;
  for (const auto& group : DecodingGroups()) ids.insert(ids.end(), group.begin(), group.end());
  return ids;
}

void LoadBrowserSounds(const std::string& source, const std::string& folder, BrowserSoundsDone ready,
                       BrowserSoundsDone finished) {
  auto groups = std::make_shared<const std::vector<std::vector<std::string>>>(DecodingGroups());
  engine::BrowserSounds::Reserve(
      source, folder, SoundIdsInDecodingOrder(),
      [groups, source, folder, ready = std::move(ready), finished = std::move(finished)](const Sounds& reserved) mutable {
        WarnFailures(reserved);
        // Called before the first Decode request.
        if (ready) ready(reserved);
        DecodeFrom(groups, 0, source, folder, std::make_shared<Sounds>(), std::move(finished));
      });
}

}  // namespace Kavuri::Pondra
