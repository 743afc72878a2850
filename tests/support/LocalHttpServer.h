// A real HTTP server on 127.0.0.1 for the network tests: every path answers
// with the current mode (200 with a body, 404, 500, a body that is not JSON,
// or no answer at all until the server stops) and every request is recorded.
#pragma once
// Debian builds cpp-httplib as a library with these features: declare the
// same classes as the library does.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include "engine/core/World.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
public:
  enum class Mode { Ok, NotFound, ServerError, NotJson, Hang };

  struct Received {
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
  };

  LocalHttpServer() {
    server_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { Answer(q, r); });
    server_.Post(".*", [this](const httplib::Request& q, httplib::Response& r) { Answer(q, r); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket listens from bind on: early connections wait in its backlog.
  }

  ~LocalHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

  void SetMode(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
  }
  void SetBody(std::string body) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
  }

  std::vector<Received> requests() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int requestCount() const {
    std::lock_guard lock(mutex_);
    return int(received_.size());
  }
  // Waits (real time) until `count` requests have arrived.
  bool WaitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return int(received_.size()) >= count; });
  }

private:
  void Answer(const httplib::Request& q, httplib::Response& r) {
    std::unique_lock lock(mutex_);
    received_.push_back({q.method, q.target, q.body});
    changed_.notify_all();
    switch (mode_) {
      case Mode::Ok: r.status = 200; r.set_content(body_, "application/json"); break;
      case Mode::NotFound: r.status = 404; r.set_content("no such page", "text/plain"); break;
      case Mode::ServerError: r.status = 500; r.set_content("server error", "text/plain"); break;
      case Mode::NotJson: r.status = 200; r.set_content("<html>not json</html>", "text/html"); break;
      case Mode::Hang:
        changed_.wait(lock, [this] { return stopping_; });
        r.status = 503;
        break;
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Mode mode_ = Mode::Ok;
  std::string body_ = "{}";
  bool stopping_ = false;
  std::vector<Received> received_;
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
