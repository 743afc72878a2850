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
  double value = settings.GetNumber(key, fallback);
  if (std::isfinite(value) && value >= min && value <= max) return value;
  Log::Warning(std::string(key) + ": " + std::to_string(value) + " is outside " + std::to_string(min) + " to " +
               std::to_string(max) + "; using " + std::to_string(fallback));
  return fallback;
}

}  // namespace engine
