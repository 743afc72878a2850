// The one way the game opens a file it did not write in this run: its data
// folder (preferences, caches, the analytics lines, the user id), its
// settings and a file:// address. Any of them may be hostile, so only a
// regular file is used (a symbolic link is followed only to one), an open
// never waits (a FIFO would block it until a writer came) and no more than
// a limit is read (a device, or a file that grows while it is read, would
// never end). Depends on POSIX only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

enum class FileStatus {
  Read,        // the bytes are there
  Missing,     // no such file (nor a dangling link's target): nothing to say
  Unreadable,  // not a regular file, or the system refused it
  TooLarge,    // larger than the reader's limit: left unread
};

struct FileContents {
  FileStatus status = FileStatus::Missing;
  std::string bytes;
  // Why it was not read, for a log line: "a FIFO, not a regular file",
  // "larger than the limit of 100 bytes (222 bytes)", "Permission denied".
  std::string problem;
  // The file's size when it was opened (a tail read holds less).
  std::uintmax_t size = 0;

  bool ok() const { return status == FileStatus::Read; }
};

// The whole file when it is a regular file of at most `maxBytes`.
FileContents ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// The last `maxBytes` of a regular file (all of it when smaller; `size`
// tells which): for a log kept within a size, whatever its size on disk.
FileContents ReadRegularFileTail(const std::filesystem::path& file, std::uintmax_t maxBytes);

// The first `maxBytes` of a regular file (all of it when smaller): for a
// header read without the rest.
FileContents ReadRegularFileHead(const std::filesystem::path& file, std::uintmax_t maxBytes);

// open(2) for writing with `flags` (O_WRONLY or O_RDWR, O_CREAT, O_APPEND,
// O_TRUNC, O_NOFOLLOW...) that never waits and keeps the descriptor only for
// a regular file; -1 with the reason in *problem otherwise. The descriptor
// is blocking and closed on exec.
int OpenRegularFileForWriting(const std::filesystem::path& file, int flags, std::string* problem);

// "a FIFO, not a regular file", for the st_mode of something else.
std::string NotRegularFileText(unsigned mode);

}  // namespace engine
