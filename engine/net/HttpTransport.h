// HTTP transports: what carries HttpClient's requests. The desktop's drives
// libcurl on a thread of its own (CurlTransport.cpp); the browser's asks the
// page's fetch and answers on the page's event loop (web/FetchTransport.cpp).
// HttpClient owns the rest: the bounds of a request, its time-out on the
// World's clock, its completion on the main thread and its trace line.
#pragma once
#include "engine/net/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class World;

// Carries transfers; each ends in exactly one call of its callback, unless
// it is abandoned first.
class HttpTransport {
public:
  using Done = std::function<void(const HttpResponse&)>;

  virtual ~HttpTransport() = default;
  // Starts a transfer of `options` (already bounded by the client). `done`
  // runs with the answer on the transport's own thread (or its event loop).
  virtual void Submit(std::uint64_t id, HttpRequestOptions options, Done done) = 0;
  // Drops a transfer: its callback is never called.
  virtual void Abandon(std::uint64_t id) = 0;
};

// The platform's transport; log lines of its thread belong to `owner`.
std::unique_ptr<HttpTransport> CreateHttpTransport(World* owner);

// What the transports share.
namespace http_transport {

// The transfer's own limit in milliseconds (0: none): a little longer than
// the request's time-out, so that the operation's time-out (on the World's
// clock) always ends the request first and the outcome does not depend on
// which thread is quicker.
long TransferLimitMs(double timeoutSeconds);
// The error of a reply over its cap.
std::string TooLargeText(std::size_t cap);
// Whether the address is a file:// one.
bool IsFileUrl(const std::string& url);
// The answer of a file:// address: the file through the one bounded reader,
// so a FIFO, a device or a directory there is an error at once, never a
// transfer that waits or never ends.
HttpResponse FileAnswer(const std::string& url, std::size_t cap);

}  // namespace http_transport

}  // namespace engine
