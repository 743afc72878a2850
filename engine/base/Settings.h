// Build settings: config/settings.json (web addresses, ad unit ids, test-device
// ids, service URLs), each entry overridable from the command line with
// --set KEY=VALUE. Keys are dotted paths into the JSON ("access_log.base_url").
// Numbers that size a buffer or a wait are read through the range-checked
// getters: a value out of range, or of the wrong type, is reported with the
// key and the range, and the default takes its place.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Settings {
public:
  Settings() = default;
  explicit Settings(nlohmann::json root) : root_(std::move(root)) {}

  // Reads a JSON file; a missing or malformed file is an error value. Files
  // larger than kMaxFileBytes are refused unread.
  static std::optional<Settings> Load(const std::filesystem::path& file, std::string* error = nullptr);
  // The same from text.
  static std::optional<Settings> Parse(std::string_view text, std::string* error = nullptr);
  static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

  // "KEY=VALUE": VALUE is parsed as JSON when it is valid JSON (numbers,
  // true/false, arrays), else taken as a string. False on a missing '='.
  bool ApplyOverride(std::string_view assignment);
  void Set(std::string_view key, nlohmann::json value);

  const nlohmann::json* Find(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  double GetNumber(std::string_view key, double fallback = 0) const;
  long long GetInt(std::string_view key, long long fallback = 0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  // A number in [min, max] (a missing entry is the fallback without a word;
  // anything else out of place is the fallback with a warning).
  double GetNumberInRange(std::string_view key, double fallback, double min, double max) const;
  // The same for whole numbers: 2.5 is out of place.
  long long GetIntInRange(std::string_view key, long long fallback, long long min, long long max) const;
  std::vector<std::string> GetStrings(std::string_view key) const;

  const nlohmann::json& Root() const { return root_; }

private:
  nlohmann::json root_ = nlohmann::json::object();
};

}  // namespace engine
