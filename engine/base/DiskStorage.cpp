// The desktop's storage: a rename lives in its directory, so the directory
// is synced too, and the new name survives a power loss.
#include "engine/base/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

class DiskStorage final : public Storage {
public:
  bool KeepReplaced(const std::filesystem::path& file, std::string* error) override {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
      if (error) *error = "cannot open its directory to sync (" + std::string(std::strerror(errno)) + ")";
      return false;
    }
    int rc = ::fsync(dfd);
    int err = errno;
    ::close(dfd);
    if (rc != 0 && err != EINVAL) {  // EINVAL: the file system does not sync directories
      if (error) *error = "cannot sync its directory (" + std::string(std::strerror(err)) + ")";
      return false;
    }
    return true;
  }
};

}  // namespace

Storage& PlatformStorage() {
  static DiskStorage disk;
  return disk;
}

}  // namespace engine
