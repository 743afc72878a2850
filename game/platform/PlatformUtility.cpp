/*
 * Answers screen questions from the current world's device profile and records vibrations as trace
 * events; without a world, queries fall back to fixed values and vibrations do nothing.
 */
#include "game/platform/PlatformUtility.h"

#include "engine/core/World.h"

#include <algorithm>

namespace {
const engine::DeviceProfile* Device() {
  auto* world = engine::World::Current();
  return world ? &world->device() : nullptr;
}

float LongOverShort() {
  auto* d = Device();
  if (!d) return 0;
  // Sorting the sides makes portrait and landscape give the same ratio; a 0 result fails both
  // aspect tests.
  float lo = float(std::min(d->width, d->height)), hi = float(std::max(d->width, d->height));
  return lo > 0 ? hi / lo : 0;
}

void Vibrate(int milliseconds) {
  if (auto* world = engine::World::Current())
    world->Trace("vibrate", {{"ms", milliseconds}});
}
}  // namespace

float PlatformUtility::ScreenScale() {
  auto* d = Device();
  return d ? d->density : 1.0f;
}

bool PlatformUtility::IsTablet() {
  auto* d = Device();
  if (!d || (d->platform != engine::Platform::IPhonePlayer && d->platform != engine::Platform::Android)) return false;
  float scale = ScreenScale();
  // 1600x2560 at density 2 gives 800x1280, a tablet; 1080x2400 at 3 gives 360x800, too narrow.
  float a = d->width / scale, b = d->height / scale;
  return std::min(a, b) >= 480 && std::max(a, b) >= 640;
}

bool PlatformUtility::IsLongerThan16to9() { return LongOverShort() >= 1.8f; }
bool PlatformUtility::IsLongerThan215to100() { return LongOverShort() >= 2.15f; }
void PlatformUtility::VibrateVeryShort() { Vibrate(3); }
void PlatformUtility::VibrateShort() { Vibrate(6); }
