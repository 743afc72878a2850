// A real HTTP server on 127.0.0.1 for the network tests: every path answers
// with the current mode (200 with a body, 404, 500, a body that is not JSON,
// or no answer at all until the server stops) and every request is recorded.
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
  enum class Mode { Ok, NotFound, ServerError, NotJson, Hang };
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
  std::vector<Received> requests() const;
  int requestCount() const;
  bool WaitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Steps frames until `done` holds, for at most `limit` of real time (the
// network answers in real time, not in frames).
template <class F>
bool StepUntil(engine::World& world, F done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testing_support
