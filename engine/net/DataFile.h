// Small files of the services in the data directory: atomic replacement
// (temporary file, flush, rename, flush of the directory), so a process
// killed during a write leaves the old file or the new one, and appends that
// a failure leaves as they found them. Only regular files are written (a
// FIFO or a device in a file's place is refused at once); reads go through
// engine/base/RegularFile.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The bytes of a regular file of at most kMaxWholeFileBytes; nothing when
// it is missing, unreadable or larger. For tools and tests: the services
// read with ReadRegularFile and limits of their own.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
inline constexpr std::uintmax_t kMaxWholeFileBytes = std::uintmax_t(1) << 30;

// Replaces `file` with `contents`; false with the reason in `error` on failure.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// Removes what a killed run left of atomic replacements of `file`
// ("remote_config.json.tmp1234"); for the start of a service.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& file);

// Appends bytes and flushes them to the disk; false on failure, with the
// file cut back to its size before the append (a full disk takes part of
// the bytes).
bool AppendToFile(const std::filesystem::path& file, std::string_view contents, std::string* error = nullptr);

}  // namespace engine
