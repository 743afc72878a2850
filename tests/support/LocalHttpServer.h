// A real HTTP server on 127.0.0.1 for the network tests: every path answers
// with the current mode (200 with a body, 404, 500, a body that is not JSON,
// a redirect, a body dripped out slowly, or no answer at all until the
// server stops), optionally after a delay, and every request is recorded.
#pragma once
#include "engine/core/World.h"

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace testing_support {

// A real HTTP server on 127.0.0.1 (cpp-httplib) that answers every GET and
// POST as its mode says, and records what it received.
class LocalHttpServer {
public:
  // Redirect: 302 to the body's text. Drip: the body a few bytes at a time,
  // with a pause of the delay between pieces (not before the answer).
  enum class Mode { Ok, NotFound, ServerError, NotJson, Hang, Redirect, Drip };
  struct Received {
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
  };

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::string base() const;
  std::string url(const std::string& path) const { return base() + path; }
  void SetMode(Mode mode);
  void SetBody(std::string body);
  // Real time the server waits before it answers (0: none).
  void SetDelay(std::chrono::milliseconds delay);
  std::vector<Received> requests() const;
  int requestCount() const;
  bool WaitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that was just free: bound, never listened on, closed,
// so a connection to it is refused. 0 when no port could be had.
int ClosedLocalPort();

// Steps frames until `done` holds, for at most `maxFrames` frames. Network
// operations end on frames fixed by the simulated clock (the frame waits for
// a late answer), so this needs no real-time limit.
template <class F>
bool StepUntil(engine::World& world, F done, int maxFrames = 60 * 60) {
  for (int i = 0; !done(); ++i) {
    if (i >= maxFrames) return false;
    world.StepFrames(1);
  }
  return true;
}

}  // namespace testing_support
