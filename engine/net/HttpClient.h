// HTTP requests of a World. Transfers run on the platform's transport (curl
// on a thread of its own, the browser's fetch), so the main loop never
// blocks on the network; every request is an operation
// of the World's main-thread context: it completes on the main thread, in
// headless runs on the frame fixed by its start and its simulated latency
// (http.latency_s, or the request's own), and its time-out counts on the
// same clock. Every request that ends is traced as "http" (method, url,
// status, error) with its completion. Replies are capped in size
// (http.max_reply_bytes, or the request's own cap): a longer one is cut off
// at once and ends as a network error. A file:// address of this machine
// is read through ReadRegularFile on the transfer thread: anything but a
// regular file within the cap (a FIFO, a device, a directory) is a network
// error at once, never a transfer that waits. Destroying the client
// abandons the transfers still running (their requests never complete) and
// joins its thread.
#pragma once
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpTransport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class PendingOperation;
class World;

// The World's HTTP client (a service: HttpClient::Of(world)).
class HttpClient {
public:
  // Runs on the transfer thread with the answer, before the completion is
  // handed to the main thread: for work that must stay off the main thread
  // (parsing a large reply). It must not touch game state.
  using TransferHook = std::function<void(const HttpResponse&)>;

  // Over `transport`, or the platform's when none is given.
  explicit HttpClient(World& world, std::unique_ptr<HttpTransport> transport = nullptr);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The World's client, made on first use.
  static HttpClient& Of(World& world);

  // Sent at once; completes on the main thread in a later frame.
  std::shared_ptr<HttpRequest> Get(std::string url, double timeoutSeconds);
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string contentType,
                                    double timeoutSeconds);
  std::shared_ptr<HttpRequest> Send(HttpRequestOptions options, TransferHook onTransferThread = {});

  // Requests sent and not yet ended.
  int pendingTransfers() const;

  // An upper bound on every request's time-out in seconds (0: none), for
  // runs that must not wait long for a silent server: tests, simulations.
  // Read from the setting http.max_timeout_s at construction.
  void SetMaxTimeout(double seconds) { maxTimeoutSeconds_ = seconds; }
  double maxTimeout() const { return maxTimeoutSeconds_; }
  double defaultLatency() const { return latencySeconds_; }
  std::size_t defaultMaxReplyBytes() const { return maxReplyBytes_; }

  // Built-in defaults when the settings name none.
  static constexpr double kDefaultLatencySeconds = 0.05;
  static constexpr std::size_t kDefaultMaxReplyBytes = 1 << 20;

private:
  HttpRequestOptions Bounded(HttpRequestOptions options) const;

  World& world_;
  double maxTimeoutSeconds_ = 0;
  double latencySeconds_ = kDefaultLatencySeconds;
  std::size_t maxReplyBytes_ = kDefaultMaxReplyBytes;
  std::unique_ptr<HttpTransport> transport_;
  // Operations of the requests in flight (main thread), cancelled when the
  // client goes so that no drain waits for them.
  std::map<std::uint64_t, std::weak_ptr<PendingOperation>> inFlight_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
