// The preference store: integers, floats and strings by key, kept in
// prefs.json of the data directory as one JSON object
//   {"ints": {...}, "floats": {...}, "strings": {...}}
// Save writes atomically (temporary file, flush, rename, flush of the
// directory). An unreadable, empty, truncated or wrongly typed file is moved
// aside with a warning and the store starts empty.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class PrefStore {
public:
  PrefStore() = default;  // in memory only: Save does nothing
  explicit PrefStore(std::filesystem::path file);

  // (Re)reads the file; false when it was missing or had to be set aside.
  bool Load();
  // Writes the file atomically; false (with a warning in the log) on failure.
  bool Save();

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // A key holds one type: setting it as another type replaces it.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  const std::filesystem::path& file() const { return file_; }

private:
  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace engine
