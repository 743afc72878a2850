// Atomic writes and appends on POSIX (open, write, fsync, rename), every
// open through RegularFile's, so none waits on a FIFO in a file's place.
#include "engine/net/DataFile.h"

#include "engine/base/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

bool WriteAll(int fd, std::string_view contents) {
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

void SetError(std::string* error, const std::string& what, const std::filesystem::path& file) {
  if (error) *error = what + " " + file.string() + ": " + std::strerror(errno);
}

void SetError(std::string* error, const std::string& what, const std::filesystem::path& file,
              const std::string& why) {
  if (error) *error = what + " " + file.string() + ": " + why;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  FileContents read = ReadRegularFile(file, kMaxWholeFileBytes);
  if (!read.ok()) return std::nullopt;
  return std::move(read.bytes);
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string* error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(::getpid());
  // Our own name: whatever stands there is removed, never followed or waited on.
  ::unlink(temp.c_str());
  std::string why;
  int fd = OpenRegularFileForWriting(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &why);
  if (fd < 0) {
    SetError(error, "cannot create", temp, why);
    return false;
  }
  bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
  if (!ok) SetError(error, "cannot write", temp);
  ::close(fd);
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    SetError(error, "cannot rename to", file);
    ok = false;
  }
  if (!ok) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(file.has_parent_path() ? file.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void RemoveLeftoverTemporaryFiles(const std::filesystem::path& file) {
  std::error_code ec;
  std::string prefix = file.filename().string() + ".tmp";
  auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) std::filesystem::remove(it->path(), ec);
}

bool AppendToFile(const std::filesystem::path& file, std::string_view contents, std::string* error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  int fd = OpenRegularFileForWriting(file, O_WRONLY | O_CREAT | O_APPEND, &why);
  if (fd < 0) {
    SetError(error, "cannot open", file, why);
    return false;
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    SetError(error, "cannot append to", file);
    ::close(fd);
    return false;
  }
  bool ok = WriteAll(fd, contents) && ::fdatasync(fd) == 0;
  if (!ok) {
    SetError(error, "cannot append to", file);
    // A full disk takes part of the bytes: cut them off again, so that no
    // torn line stays to be read back as a line.
    bool restored = ::ftruncate(fd, before.st_size) == 0;
    if (error) *error += restored ? "; the file is left as it was" : "; the file keeps a torn end";
  }
  ::close(fd);
  return ok;
}

}  // namespace engine
