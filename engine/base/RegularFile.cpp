// RegularFile: stat before the open (a device is never opened), the open
// with O_NONBLOCK (a FIFO put in the file's place after the check returns at
// once), fstat on the descriptor (what was opened is what is read), then
// blocking reads again, counted against the limit.
#include "engine/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int out = fd;
    fd = -1;
    return out;
  }
};

FileContents Refused(FileStatus status, std::string problem) {
  FileContents out;
  out.status = status;
  out.problem = std::move(problem);
  return out;
}

FileContents FromErrno(int err) {
  return err == ENOENT ? FileContents{} : Refused(FileStatus::Unreadable, std::strerror(err));
}

std::string TooLargeText(std::uintmax_t limit, std::uintmax_t size) {
  return "larger than the limit of " + std::to_string(limit) + " bytes (" + std::to_string(size) + " bytes)";
}

// Clears O_NONBLOCK again: reads and writes of a regular file then wait for
// the disk as usual (they never wait for a peer).
bool MakeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens `file` for reading if it is a regular file; on failure `fd` stays -1
// and the result says why.
FileContents OpenForReading(const std::filesystem::path& file, Descriptor& fd, struct stat& st) {
  if (::stat(file.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return Refused(FileStatus::Unreadable, NotRegularFileText(st.st_mode));
  fd.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd.fd < 0) return FromErrno(errno);
  if (::fstat(fd.fd, &st) != 0 || !MakeBlocking(fd.fd)) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return Refused(FileStatus::Unreadable, NotRegularFileText(st.st_mode));
  FileContents out;
  out.status = FileStatus::Read;
  out.size = std::uintmax_t(st.st_size);
  return out;
}

// Reads up to `count` bytes from `offset` on; false with errno on failure.
bool ReadAt(int fd, std::uintmax_t offset, std::uintmax_t count, std::string& out) {
  char buffer[65536];
  while (count > 0) {
    ssize_t n = ::pread(fd, buffer, std::size_t(std::min<std::uintmax_t>(count, sizeof buffer)), off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buffer, std::size_t(n));
    offset += std::uintmax_t(n);
    count -= std::uintmax_t(n);
  }
  return true;
}

}  // namespace

std::string NotRegularFileText(unsigned mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "something else";
  return std::string(kind) + ", not a regular file";
}

FileContents ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  Descriptor fd;
  struct stat st {};
  FileContents out = OpenForReading(file, fd, st);
  if (!out.ok()) return out;
  if (out.size > maxBytes) return Refused(FileStatus::TooLarge, TooLargeText(maxBytes, out.size));
  out.bytes.reserve(std::size_t(out.size));
  // One byte past the limit tells a file that grew while it was read.
  std::uintmax_t readAtMost = maxBytes < UINTMAX_MAX ? maxBytes + 1 : maxBytes;
  if (!ReadAt(fd.fd, 0, readAtMost, out.bytes)) return FromErrno(errno);
  if (out.bytes.size() > maxBytes) return Refused(FileStatus::TooLarge, TooLargeText(maxBytes, out.bytes.size()));
  return out;
}

namespace {

// At most `maxBytes` of a regular file, from its start or up to its end.
FileContents ReadPart(const std::filesystem::path& file, std::uintmax_t maxBytes, bool fromEnd) {
  Descriptor fd;
  struct stat st {};
  FileContents out = OpenForReading(file, fd, st);
  if (!out.ok()) return out;
  const std::uintmax_t from = fromEnd && out.size > maxBytes ? out.size - maxBytes : 0;
  out.bytes.reserve(std::size_t(std::min(out.size - from, maxBytes)));
  if (!ReadAt(fd.fd, from, maxBytes, out.bytes)) return FromErrno(errno);
  return out;
}

}  // namespace

FileContents ReadRegularFileTail(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  return ReadPart(file, maxBytes, true);
}

FileContents ReadRegularFileHead(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  return ReadPart(file, maxBytes, false);
}

int OpenRegularFileForWriting(const std::filesystem::path& file, int flags, std::string* problem) {
  auto fail = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return -1;
  };
  struct stat st {};
  // Something already there that is not a regular file is not even opened
  // (a device could act on the open; a FIFO without a reader refuses it).
  bool followLinks = !(flags & O_NOFOLLOW);
  int found = followLinks ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st);
  if (found == 0 && !S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && !followLinks))
    return fail(NotRegularFileText(st.st_mode));
  Descriptor fd;
  fd.fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd.fd < 0) return fail(std::strerror(errno));
  if (::fstat(fd.fd, &st) != 0 || !MakeBlocking(fd.fd)) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(NotRegularFileText(st.st_mode));
  return fd.release();
}

}  // namespace engine
