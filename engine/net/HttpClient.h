// HTTP on libcurl. Transfers run on one thread of their own (curl multi), so
// the main loop never blocks; a request made with Get or Post completes on
// the main thread through the World's main-thread context, and services that
// finish their work off the main thread use SendInBackground. Every request
// that ends is traced as "http" (method, url, status, error). Destroying the
// client abandons the transfers still running and joins its thread.
#pragma once
#include "engine/net/HttpRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class World;

// The World's HTTP client (a service: HttpClient::Of(world)).
class HttpClient {
public:
  using BackgroundCallback = std::function<void(const HttpResponse&)>;

  explicit HttpClient(World& world);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The World's client, made on first use.
  static HttpClient& Of(World& world);

  // Sent at once; completes on the main thread in a later frame.
  std::shared_ptr<HttpRequest> Get(std::string url, double timeoutSeconds);
  std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string contentType,
                                    double timeoutSeconds);
  std::shared_ptr<HttpRequest> Send(HttpRequestSpec spec);

  // `done` runs on the transfer thread; it must not touch game state. Not
  // called when the client is destroyed first.
  void SendInBackground(HttpRequestSpec spec, BackgroundCallback done);

  // Transfers queued or running.
  int pendingTransfers() const;

  // An upper bound on every request's time-out in seconds (0: none), for
  // runs that must not wait long for a silent server: tests, simulations.
  // Read from the setting http.max_timeout_s at construction.
  void SetMaxTimeout(double seconds) { maxTimeoutSeconds_ = seconds; }
  double maxTimeout() const { return maxTimeoutSeconds_; }

private:
  class Worker;

  HttpRequestSpec Bounded(HttpRequestSpec spec) const;

  World& world_;
  double maxTimeoutSeconds_ = 0;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine
