// The local HTTP server of the tests, kept out of the header so that only
// this file compiles cpp-httplib.
#include "tests/support/LocalHttpServer.h"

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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

// Holds the server, its listening thread and the state shared between the tests and the request
// handlers. Each GET or POST goes to Answer, which records the request, waits out any delay and
// replies by the current mode. One mutex guards the mode, body, delay and record, and one
// condition variable serves both tests waiting for requests and handlers waiting for the stop.
// Destruction has to wake those handlers before it joins the thread.
struct LocalHttpServer::Impl {
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Mode mode_ = Mode::Ok;
  std::string body_ = "{}";
  std::chrono::milliseconds delay_{0};
  std::vector<Received> received_;
  // Atomic because the Drip provider reads it without holding the mutex.
  std::atomic<bool> stopping_{false};

  void Answer(const httplib::Request& q, httplib::Response& r) {
    std::unique_lock lock(mutex_);
    // Recorded before any delay or hang, so a test can see that a request arrived long before it
    // is answered, or when it is not answered until the stop.
    received_.push_back({q.method, q.target, q.body});
    changed_.notify_all();
    // The wait releases the mutex, so setters and other requests carry on meanwhile. The mode and
    // body are read after it, so a change made during the delay affects this answer. A stop ends
    // the wait early and leaves the response unfilled.
    if (mode_ != Mode::Drip && delay_.count() > 0)
      if (changed_.wait_for(lock, delay_, [this] { return stopping_.load(); })) return;
    switch (mode_) {
      case Mode::Ok: r.status = 200; r.set_content(body_, "application/json"); break;
      case Mode::NotFound: r.status = 404; r.set_content("no such page", "text/plain"); break;
      case Mode::ServerError: r.status = 500; r.set_content("server error", "text/plain"); break;
      case Mode::NotJson: r.status = 200; r.set_content("<html>not json</html>", "text/html"); break;
      case Mode::Redirect: r.set_redirect(body_, 302); break;
      case Mode::Drip: {
        // The provider runs after Answer has returned and let go of the mutex, so it works on its
        // own copies; a later SetBody or SetDelay does not alter an answer already dripping.
        auto body = std::make_shared<std::string>(body_);
        auto pause = delay_;
        r.status = 200;
        r.set_chunked_content_provider("application/json", [this, body, pause](size_t offset, httplib::DataSink& sink) {
          if (offset >= body->size() || stopping_) {
            sink.done();
            return true;
          }
          std::this_thread::sleep_for(pause);
          // A 10-byte body goes out as 4, 4 and 2 bytes, with the pause before each piece.
          size_t n = std::min<size_t>(4, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
        break;
      }
      case Mode::Hang:
        changed_.wait(lock, [this] { return stopping_.load(); });
        r.status = 503;
        break;
    }
  }
};

LocalHttpServer::LocalHttpServer() : impl_(std::make_unique<Impl>()) {
  Impl* d = impl_.get();
  d->server_.Get(".*", [d](const httplib::Request& q, httplib::Response& r) { d->Answer(q, r); });
  d->server_.Post(".*", [d](const httplib::Request& q, httplib::Response& r) { d->Answer(q, r); });
  // Binding before the thread starts means the port is known by the time base() can be called.
  d->port_ = d->server_.bind_to_any_port("127.0.0.1");
  d->thread_ = std::thread([d] { d->server_.listen_after_bind(); });
  // A stop that comes before the listening loop has started is lost, and the
  // destructor would then wait for ever: return only once it runs.
  while (!d->server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
  {
    // Set under the mutex so that a handler cannot check the flag, miss the notification and then
    // sleep on.
    std::lock_guard lock(impl_->mutex_);
    impl_->stopping_ = true;
  }
  // Comes before stop and join: a handler in Hang or in a delay has to return before the server
  // can wind down.
  impl_->changed_.notify_all();
  impl_->server_.stop();
  impl_->thread_.join();
}

std::string LocalHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(impl_->port_); }

void LocalHttpServer::SetMode(Mode mode) {
  std::lock_guard lock(impl_->mutex_);
  impl_->mode_ = mode;
}

void LocalHttpServer::SetBody(std::string body) {
  std::lock_guard lock(impl_->mutex_);
  impl_->body_ = std::move(body);
}

void LocalHttpServer::SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex_);
  impl_->delay_ = delay;
}

// Returns a copy made under the lock, as handlers may still be adding to the original.
std::vector<LocalHttpServer::Received> LocalHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->received_;
}

int LocalHttpServer::requestCount() const {
  std::lock_guard lock(impl_->mutex_);
  return int(impl_->received_.size());
}

// Counts all requests since the server was built, not since this call: after two earlier ones,
// waiting for the next means asking for 3. False means the time ran out first.
bool LocalHttpServer::WaitForRequests(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex_);
  return impl_->changed_.wait_for(lock, timeout, [&] { return int(impl_->received_.size()) >= count; });
}

int ClosedLocalPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return 0;
  // The port stays zero from the initialization, which asks the system to choose a free one;
  // getsockname then tells which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

}  // namespace testing_support
