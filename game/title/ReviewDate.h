// The review prompt's stored moment: UTC in the pattern "yyyyMMddHHmmss"
// (14 digits: year, month, day, hour 0-23, minute, second).
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Kavuri::Pondra {

std::string FormatReviewDate(std::chrono::system_clock::time_point utc);
// Empty unless the text is exactly 14 digits naming a real moment (years 1
// to 9999, kept to the second).
std::optional<std::chrono::sys_seconds> ParseReviewDate(std::string_view text);
// Minutes from `from` to `to`, with their fraction (negative when `from` is later).
double MinutesBetween(std::chrono::sys_seconds from, std::chrono::system_clock::time_point to);

}  // namespace Kavuri::Pondra
