/*
 * Holds settings as one JSON tree and answers typed lookups by dotted key. Load reads a
 * size-limited regular file and passes its text to Parse, which accepts only a JSON object;
 * ApplyOverride then changes single values through Set, so a later assignment wins. The getters
 * reach the tree through Find and return the fallback for a missing key. GetNumber and GetBool
 * also fall back silently on a wrong type, while the range getters log a warning.
 */
#include "engine/base/Settings.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"

#include <climits>
#include <cmath>

namespace engine {
namespace {
// Empty parts are kept: "a." gives "a" and "", and an empty key gives one empty part. The result
// therefore always has an element, which Set needs for parts.back().
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t dot = key.find('.', start);
    if (dot == std::string_view::npos) dot = key.size();
    parts.emplace_back(key.substr(start, dot - start));
    start = dot + 1;
  }
  return parts;
}
}  // namespace

std::optional<Settings> Settings::Load(const std::filesystem::path& file, std::string* error) {
  FileContents read = ReadRegularFile(file, kMaxFileBytes);
  if (!read.ok()) {
    if (error) {
      if (read.status == FileStatus::Missing) *error = "cannot open " + file.string();
      else if (read.status == FileStatus::TooLarge) *error = file.string() + " is " + read.problem;
      else *error = "cannot read " + file.string() + " (" + read.problem + ")";
    }
    return std::nullopt;
  }
  auto settings = Parse(read.bytes, error);
  // Parse sees only text, so the path is added to its message here.
  if (!settings && error) *error += ": " + file.string();
  return settings;
}

std::optional<Settings> Settings::Parse(std::string_view text, std::string* error) {
  std::string problem;
  auto root = ParseBoundedJson(text, &problem);
  // Valid JSON with another root, such as [1], is refused too; only then is root set and problem
  // of no use.
  if (!root || !root->is_object()) {
    if (error) *error = root ? "not a JSON object" : "not a JSON object (" + problem + ")";
    return std::nullopt;
  }
  return Settings(std::move(*root));
}

bool Settings::ApplyOverride(std::string_view assignment) {
  auto eq = assignment.find('=');
  // The first '=' splits, so "a=b=c" sets a to "b=c"; an empty key is refused.
  if (eq == std::string_view::npos || eq == 0) return false;
  std::string_view key = assignment.substr(0, eq);
  std::string value(assignment.substr(eq + 1));
  // Too deep to be kept (each use of the value would walk every level):
  // refused whether or not it is valid JSON.
  if (JsonNestingDepth(value) > kMaxJsonDepth) {
    Log::Warning("Settings: --set " + std::string(key) + "=... is nested deeper than the limit of " +
                 std::to_string(kMaxJsonDepth) + " levels; " + std::string(key) + " keeps its value");
    return false;
  }
  auto parsed = ParseBoundedJson(value);
  // The value takes its JSON type where it has one: 5 becomes a number, true a boolean. Text that
  // is not JSON is stored as a string, and a quoted JSON string is stored as typed, quotes
  // included.
  Set(key, parsed && !parsed->is_string() ? std::move(*parsed) : nlohmann::json(value));
  return true;
}

void Settings::Set(std::string_view key, nlohmann::json value) {
  nlohmann::json* node = &root_;
  auto parts = SplitKey(key);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // A non-object on the path is replaced, and its old value lost: with a = 5, setting "a.b" to 1
    // leaves {"a": {"b": 1}}. A missing member is created as null by operator[] below and becomes
    // an object the same way.
    if (!node->is_object()) *node = nlohmann::json::object();
    node = &(*node)[parts[i]];
  }
  if (!node->is_object()) *node = nlohmann::json::object();
  (*node)[parts.back()] = std::move(value);
}

// The pointer leads into root_, so it must not be kept across a Set. Arrays are not indexed: a
// path through one gives null.
const nlohmann::json* Settings::Find(std::string_view key) const {
  const nlohmann::json* node = &root_;
  for (auto& part : SplitKey(key)) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
  auto* v = Find(key);
  if (!v) return std::string(fallback);
  if (v->is_string()) return v->get<std::string>();
  // Other types come back as compact JSON; the replace handler keeps dump from throwing on invalid
  // UTF-8.
  return v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

double Settings::GetNumber(std::string_view key, double fallback) const {
  auto* v = Find(key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  auto* v = Find(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Elements that are not strings are skipped: ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> Settings::GetStrings(std::string_view key) const {
  std::vector<std::string> out;
  auto* v = Find(key);
  if (v && v->is_array())
    for (auto& e : *v)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

}  // namespace engine

namespace engine {
namespace {
// A value as the warning shows it: its JSON, bytes that are not UTF-8
// replaced, cut short past a line's length.
std::string Shown(const nlohmann::json& v) {
  std::string text = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // 77 bytes and the dots make 80.
  if (text.size() > 80) text = text.substr(0, 77) + "...";
  return text;
}

}  // namespace

double Settings::GetNumberInRange(std::string_view key, double fallback, double min, double max) const {
  auto* v = Find(key);
  if (!v) return fallback;
  if (v->is_number()) {
    double d = v->get<double>();
    // Both bounds are inclusive.
    if (std::isfinite(d) && d >= min && d <= max) return d;
  }
  Log::Warning("Settings: " + std::string(key) + " = " + Shown(*v) + " is not a number from " + NumberText(min) +
               " to " + NumberText(max) + "; using " + NumberText(fallback));
  return fallback;
}

long long Settings::GetInt(std::string_view key, long long fallback) const {
  auto* v = Find(key);
  if (!v || !v->is_number()) return fallback;
  if (v->is_number_float()) {
    // Truncated toward zero; a value past the range of long long (1e300)
    // has no whole number to become.
    const double d = v->get<double>();
    // Casting an out-of-range double is undefined, so the check comes first. LLONG_MAX itself
    // rounds up to 2^63 as a double, hence the strict upper comparison.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isfinite(d) && d > -kLimit && d < kLimit) return (long long)(d);
  } else if (!v->is_number_unsigned() || v->get<unsigned long long>() <= (unsigned long long)LLONG_MAX) {
    return v->get<long long>();
  }
  Log::Warning("Settings: " + std::string(key) + " = " + Shown(*v) + " is not a whole number from " +
               std::to_string(LLONG_MIN) + " to " + std::to_string(LLONG_MAX) + "; using " + std::to_string(fallback));
  return fallback;
}

long long Settings::GetIntInRange(std::string_view key, long long fallback, long long min, long long max) const {
  auto* v = Find(key);
  if (!v) return fallback;
  // Floats fail here, even 3.0, where GetInt would truncate. The max >= 0 test matters because a
  // max of -1 cast to unsigned would be the largest value and admit every unsigned number.
  if (v->is_number_integer()) {
    // Unsigned values above the signed range compare as out of range.
    if (v->is_number_unsigned() ? v->get<unsigned long long>() <= (unsigned long long)(max) && max >= 0 &&
                                      (long long)(v->get<unsigned long long>()) >= min
                                : v->get<long long>() >= min && v->get<long long>() <= max)
      return v->get<long long>();
  }
  Log::Warning("Settings: " + std::string(key) + " = " + Shown(*v) + " is not a whole number from " +
               std::to_string(min) + " to " + std::to_string(max) + "; using " + std::to_string(fallback));
  return fallback;
}

}  // namespace engine
