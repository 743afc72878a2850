// Whole-file reads and atomic writes on POSIX (open, write, fsync, rename).
#include "engine/net/DataFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string* error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, "cannot create", temp);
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
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, "cannot open", file);
    return false;
  }
  bool ok = WriteAll(fd, contents) && ::fdatasync(fd) == 0;
  if (!ok) SetError(error, "cannot append to", file);
  ::close(fd);
  return ok;
}

}  // namespace engine
