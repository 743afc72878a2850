/*
 * Forks a child to do the writing, waits on a pipe for one byte that says the writes have begun,
 * sleeps for the delay and kills the child. A pipe that closes without that byte means the start
 * was never announced, and is reported as an error.
 */
#include "tests/support/KillMidWrite.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

int KillMidWrite(const std::function<void(const std::function<void()>& started)>& work,
                 std::chrono::microseconds delay, std::string* error) {
  int fds[2];
  if (::pipe(fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  pid_t child = ::fork();
  if (child < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (child == 0) {
    ::close(fds[0]);
    int out = fds[1];
    work([&out] {
      // `out` turns -1 after the first call, so later calls neither write nor close again.
      if (out < 0) return;
      char word = 'w';
      while (::write(out, &word, 1) < 0 && errno == EINTR) {
      }
      ::close(out);
      out = -1;
    });
    ::_exit(3);  // work never returns
  }
  ::close(fds[1]);
  char word = 0;
  ssize_t n;
  // The parent has closed its own write end above; otherwise this read would never see the end of
  // the pipe if the child died silently.
  while ((n = ::read(fds[0], &word, 1)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  int status = 0;
  if (n != 1) {
    // The pipe closed unsaid: the child has ended (or closed it and carries on).
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    *error = "the writer ended before its writes were under way (wait status " + std::to_string(status) + ")";
    return -1;
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The raw status from waitpid, to be taken apart with macros such as WIFSIGNALED.
  return status;
}

}  // namespace testing_support
