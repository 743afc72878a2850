// One HTTP request and its answer. A request is made and sent by HttpClient;
// it completes on the main thread, so a frame task can wait for it:
//   auto request = http.Get(url, 10);
//   co_await request;
//   if (request->isNetworkError()) ... else request->responseCode() ...
#pragma once
#include "engine/core/Task.h"

#include <cstddef>
#include <string>

namespace engine {

// What a request asks for.
struct HttpRequestOptions {
  std::string method = "GET";     // "GET" or "POST"
  std::string url;                // http://, https:// or file://
  double timeoutSeconds = 0;      // whole transfer; 0 or less: no limit
  std::string body;               // POST only
  std::string contentType;        // POST only
  // Simulated seconds from sending to the completion in headless runs;
  // negative: the client's default (http.latency_s).
  double latencySeconds = -1;
  // A reply longer than this ends the transfer as a network error; 0: the
  // client's default (http.max_reply_bytes).
  std::size_t maxReplyBytes = 0;
};

// The answer: either a network error (no HTTP answer at all: name lookup,
// connection, time-out, unreadable file, a reply over its size limit) or an HTTP status with its body.
struct HttpResponse {
  bool networkError = false;
  std::string error;              // why, when networkError
  long status = 0;                // the HTTP status; 200 for a file that was read; 0 on a network error
  std::string body;
};

// A request in flight or done; its results are valid once isDone().
class HttpRequest : public AsyncOperation {
public:
  explicit HttpRequest(HttpRequestOptions options) : options_(std::move(options)) {}

  const std::string& method() const { return options_.method; }
  const std::string& url() const { return options_.url; }
  double timeoutSeconds() const { return options_.timeoutSeconds; }

  bool isNetworkError() const { return response_.networkError; }
  const std::string& error() const { return response_.error; }
  long responseCode() const { return response_.status; }
  const std::string& text() const { return response_.body; }
  const HttpResponse& response() const { return response_; }

private:
  friend class HttpClient;
  HttpRequestOptions options_;
  HttpResponse response_;
};

}  // namespace engine
