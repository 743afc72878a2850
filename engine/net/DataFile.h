// Small files of the services in the data directory: whole-file reads and
// atomic replacement (temporary file, flush, rename, flush of the directory),
// so a process killed during a write leaves the old file or the new one.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The file's bytes; nothing when it is missing or unreadable.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Replaces `file` with `contents`; false with the reason in `error` on failure.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// Removes what a killed run left of atomic replacements of `file`
// ("remote_config.json.tmp1234"); for the start of a service.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& file);

// Appends bytes and flushes them to the disk; false on failure.
bool AppendToFile(const std::filesystem::path& file, std::string_view contents, std::string* error = nullptr);

}  // namespace engine
