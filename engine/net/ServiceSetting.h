// The network services' numeric settings, checked against their range on
// reading: a value outside it (or not a number) is reported once and the
// default stands in its place, so no duration or size can overflow later.
#pragma once
#include "engine/base/Log.h"
#include "engine/base/Settings.h"

#include <cmath>
#include <string>
#include <string_view>

namespace engine {

inline double ServiceSetting(const Settings& settings, std::string_view key, double fallback, double min,
                             double max) {
  return settings.GetNumberInRange(key, fallback, min, max);
}

}  // namespace engine
