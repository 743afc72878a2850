// A writer process killed in the middle of its writes, for the tests that
// prove a file survives a crash at any moment. The writer is a forked child
// that tells the parent, through a pipe, once its writes are under way; the
// parent waits for that word (however slow the child is to get there), then
// a chosen delay more, and kills it with SIGKILL.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

// work(started) runs in the child and never returns; it calls started() once
// a write is under way (calls after the first do nothing). Returns the
// child's wait status once killed and reaped, or -1 with *error set when the
// child ended before it had started.
int KillMidWrite(const std::function<void(const std::function<void()>& started)>& work,
                 std::chrono::microseconds delay, std::string* error);

}  // namespace testing_support
