// The preference store: integers, floats and strings by key, kept in
// prefs.json of the data directory as one JSON object
//   {"ints": {...}, "floats": {...}, "strings": {...}}
// Save writes atomically (temporary file, flush, rename, and the platform's
// storage keeping the rename: a flush of the directory on disk) in time
// linear in the file's size. An unreadable, empty, truncated, wrongly typed
// or oversized file, or one with bytes after its JSON object, is moved aside
// with a warning and the store starts empty; a FIFO or device in the file's
// place is never read. Given a writer (a thread that replaces files
// atomically), Save hands it the file's new text and returns at once, so the
// caller never waits for the disk.
#pragma once
#include "engine/base/Storage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What one store accepts; generous, so that only a runaway writer or a
// foreign file reaches them (the game keeps a dozen keys).
struct PrefLimits {
  std::size_t maxKeys = 100000;
  std::uintmax_t maxFileBytes = 32u << 20;  // bytes of prefs.json
};

// The three typed sections of a preference file.
struct PrefSections {
  std::map<std::string, int, std::less<>> ints;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::string, std::less<>> strings;
  std::size_t keyCount() const { return ints.size() + floats.size() + strings.size(); }
};

// What a preference file's text holds: its sections, or why the text cannot
// be used ("not valid JSON", "nested deeper than the limit of 64 levels",
// "\"ints\" entry \"k\" has the wrong type", "more keys than the limit of
// N (M)", ...).
struct PrefParse {
  std::optional<PrefSections> sections;
  std::string problem;  // set when sections is empty
};

// Reads the text of a preference file, touching nothing else. A key stands
// in one section only; ints fit in 32 bits; floats are numbers or "NaN",
// "Infinity", "-Infinity".
PrefParse ParsePrefText(std::string_view text, std::size_t maxKeys);

class PrefStore {
public:
  // Replaces `file` with `text` atomically, later (on a thread of its own).
  using Writer = std::function<void(const std::filesystem::path& file, std::string text)>;

  PrefStore() = default;  // in memory only: Save does nothing
  explicit PrefStore(std::filesystem::path file, PrefLimits limits = {});

  // (Re)reads the file; false when it was missing or had to be set aside.
  bool Load();
  // Writes the file atomically; false (with a warning in the log) on failure.
  // With a writer, hands it the text instead: true once handed over, and a
  // failure is logged by the writer.
  bool Save();
  // Empty: Save writes on the calling thread again.
  void WriteThrough(Writer writer) { writer_ = std::move(writer); }

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // A key holds one type: setting it as another type replaces it. A new key
  // beyond maxKeys is refused with a warning (once per store).
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  const std::filesystem::path& file() const { return file_; }
  const PrefLimits& limits() const { return limits_; }
  std::size_t keyCount() const { return ints_.size() + floats_.size() + strings_.size(); }

private:
  bool MayAdd(std::string_view key);
  std::string Serialize() const;

  std::filesystem::path file_;
  PrefLimits limits_;
  Writer writer_;
  Storage* storage_ = &PlatformStorage();  // makes a saved file last
  bool warnedFull_ = false;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, std::string, std::less<>> strings_;
};

}  // namespace engine
