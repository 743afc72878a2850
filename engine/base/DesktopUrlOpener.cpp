// DesktopUrlOpener: the opener started with posix_spawnp and an argument
// vector.
#include "engine/base/DesktopUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace engine {

bool DesktopUrlOpener::Open(const std::string& url, std::string* error) {
  return SpawnUrlOpener(DesktopUrlFor(url), error);
}

bool SpawnUrlOpener(const std::string& url, std::string* error, const char* opener) {
  std::string program = opener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    if (error) *error = program + ": " + std::strerror(rc);
    return false;
  }
  // The opener returns once it has handed the address on; reap it so that no
  // zombie is left behind, without holding up the frame.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine
