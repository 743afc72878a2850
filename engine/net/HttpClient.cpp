// HttpClient: requests bounded, handed to the platform's transport, and
// completed as the request's main-thread operation.
#include "engine/net/HttpClient.h"

#include "engine/base/MainThread.h"
#include "engine/core/World.h"
#include "engine/net/ServiceSetting.h"

#include <cmath>
#include <map>

namespace engine {
namespace {

std::string TimedOutText(double seconds) {
  return "timed out after " + std::to_string(std::llround(seconds * 1000)) + " milliseconds";
}

}  // namespace

// The settings are read before the transport is made, since members are set up in the order the
// class declares them. A platform transport gets this world as the owner of its log lines.
HttpClient::HttpClient(World& world, std::unique_ptr<HttpTransport> transport)
    : world_(world),
      maxTimeoutSeconds_(ServiceSetting(world.settings(), "http.max_timeout_s", 0, 0, 1e6)),
      latencySeconds_(ServiceSetting(world.settings(), "http.latency_s", kDefaultLatencySeconds, 0, 60)),
      maxReplyBytes_(std::size_t(ServiceSetting(world.settings(), "http.max_reply_bytes", double(kDefaultMaxReplyBytes), 1, 1e12))),
      transport_(transport ? std::move(transport) : CreateHttpTransport(&world)) {}

HttpRequestOptions HttpClient::Bounded(HttpRequestOptions options) const {
  // A request without a limit is held to the maximum too: with a maximum of 5, both 0 and 30
  // become 5, while 3 stays 3.
  if (maxTimeoutSeconds_ > 0 && (options.timeoutSeconds <= 0 || options.timeoutSeconds > maxTimeoutSeconds_))
    options.timeoutSeconds = maxTimeoutSeconds_;
  // With no maximum set, an infinite or negative time-out becomes 0, for which Send sets no
  // time-out at all.
  if (!std::isfinite(options.timeoutSeconds) || options.timeoutSeconds < 0) options.timeoutSeconds = 0;
  // An explicit latency of 0 is kept; the request's default of -1 takes the client's own.
  if (!std::isfinite(options.latencySeconds) || options.latencySeconds < 0) options.latencySeconds = latencySeconds_;
  if (options.maxReplyBytes == 0) options.maxReplyBytes = maxReplyBytes_;
  return options;
}

// The completions capture this client, so their operations are cancelled here, before any member
// is destroyed. The map holds weak pointers, hence the check that an operation still exists.
HttpClient::~HttpClient() {
  for (auto& [id, op] : inFlight_)
    if (auto o = op.lock()) o->Cancel();
}

HttpClient& HttpClient::Of(World& world) {
  if (auto* client = world.Get<HttpClient>()) return *client;
  return world.Emplace<HttpClient>(world);
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, double timeoutSeconds) {
  HttpRequestOptions options;
  options.url = std::move(url);
  options.timeoutSeconds = timeoutSeconds;
  return Send(std::move(options));
}

std::shared_ptr<HttpRequest> HttpClient::Post(std::string url, std::string body, std::string contentType,
                                              double timeoutSeconds) {
  HttpRequestOptions options;
  options.method = "POST";
  options.url = std::move(url);
  options.body = std::move(body);
  options.contentType = std::move(contentType);
  options.timeoutSeconds = timeoutSeconds;
  return Send(std::move(options));
}

// The request keeps the options as the caller gave them, while the transport receives the bounded
// copy. The request ends through `finish`, reached either from the transport's answer or from the
// time-out.
std::shared_ptr<HttpRequest> HttpClient::Send(HttpRequestOptions options, TransferHook onTransferThread) {
  auto request = std::make_shared<HttpRequest>(options);
  HttpRequestOptions bounded = Bounded(std::move(options));
  std::uint64_t id = nextId_++;
  auto op = world_.mainThread().BeginOperation(bounded.latencySeconds);
  inFlight_[id] = op;
  World* world = &world_;
  // Both ends run on the main thread; the client outlives neither (it cancels
  // the operations still in flight when it goes).
  auto finish = [this, world, request, id](HttpResponse response) {
    // Taken out of the map before MarkDone, so whoever reacts to the completion no longer finds
    // this request in pendingTransfers.
    inFlight_.erase(id);
    // The response has to be in place before MarkDone, because results count as valid once the
    // request is done.
    request->response_ = std::move(response);
    const HttpRequestOptions& s = request->options_;
    world->Trace("http", {{"method", s.method}, {"url", s.url}, {"status", request->response_.status},
                          {"error", request->response_.error}});
    request->MarkDone();
  };
  if (bounded.timeoutSeconds > 0) {
    double timeout = bounded.timeoutSeconds;
    // Abandoning the id first keeps the transport's callback from arriving for a request that has
    // already ended here.
    op->SetTimeout(timeout, [this, finish, id, timeout] {
      transport_->Abandon(id);
      HttpResponse r;
      r.networkError = true;
      r.error = TimedOutText(timeout);
      finish(std::move(r));
    });
  }
  transport_->Submit(id, std::move(bounded),
                  [op, finish, hook = std::move(onTransferThread)](const HttpResponse& response) {
                    // The hook sees the answer first, still on the transport's thread. The
                    // completion then takes a copy of the response, as it runs later, when the
                    // reference may no longer hold.
                    if (hook) hook(response);
                    op->Complete([finish, response] { finish(response); });
                  });
  return request;
}

int HttpClient::pendingTransfers() const { return int(inFlight_.size()); }

}  // namespace engine
