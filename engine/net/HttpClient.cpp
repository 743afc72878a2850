// HttpClient: one transfer thread driving a curl multi handle. Requests are
// handed over through a locked queue and curl_multi_wakeup; answers go back
// as the completion of the request's main-thread operation.
#include "engine/net/HttpClient.h"

#include "engine/base/MainThread.h"
#include "engine/base/RegularFile.h"
#include "engine/core/World.h"
#include "engine/net/ServiceSetting.h"

#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>
#else
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {
namespace {

#if !defined(__EMSCRIPTEN__)
constexpr long kMaxRedirects = 32;
constexpr int kPollTimeoutMs = 1000;  // the thread wakes at least this often
#endif
// The transfer's own limit is a little longer than the request's time-out,
// so that the operation's time-out (on the World's clock) always ends the
// request first and the outcome does not depend on which thread is quicker.
constexpr double kTransferSlackSeconds = 1.0;

std::string TooLargeText(std::size_t cap) { return "reply larger than " + std::to_string(cap) + " bytes"; }

std::string TimedOutText(double seconds) {
  return "timed out after " + std::to_string(std::llround(seconds * 1000)) + " milliseconds";
}

bool IsFileUrl(const std::string& url) {
  if (url.size() < 5) return false;
  std::string scheme = url.substr(0, 5);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "file:";
}

// The path of a file:// address of this machine ("file:///tmp/a%20b.json",
// "file://localhost/tmp/x"), percent-decoded; nothing for any other
// address, another host's or one that decodes to a NUL.
std::optional<std::string> PathOfFileUrl(std::string_view url) {
  auto startsWith = [](std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower((unsigned char)text[i]) != prefix[i]) return false;
    return true;
  };
  if (!startsWith(url, "file://")) return std::nullopt;
  url.remove_prefix(7);
  if (startsWith(url, "localhost/")) url.remove_prefix(9);
  if (url.empty() || url.front() != '/') return std::nullopt;
  url = url.substr(0, url.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit((unsigned char)url[i + 1]) &&
        std::isxdigit((unsigned char)url[i + 2])) {
      path += char(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// The answer of a file:// address: the file through the one bounded reader,
// so a FIFO, a device or a directory there is an error at once, never a
// transfer that waits or never ends.
HttpResponse FileAnswer(const std::string& url, std::size_t cap) {
  HttpResponse r;
  r.networkError = true;
  std::optional<std::string> path = PathOfFileUrl(url);
  if (!path) {
    r.error = "not a file of this machine: " + url;
    return r;
  }
  FileContents read = ReadRegularFile(*path, cap);
  switch (read.status) {
    case FileStatus::Read:
      r.networkError = false;
      r.status = 200;
      r.body = std::move(read.bytes);
      break;
    case FileStatus::Missing: r.error = "cannot read " + *path + ": no such file"; break;
    case FileStatus::TooLarge: r.error = TooLargeText(cap) + ": " + *path; break;
    case FileStatus::Unreadable: r.error = "cannot read " + *path + " (" + read.problem + ")"; break;
  }
  return r;
}

#if !defined(__EMSCRIPTEN__)
struct Body {
  std::string bytes;
  std::size_t cap = 0;
  bool tooLarge = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  size_t n = size * count;
  if (body->bytes.size() + n > body->cap) {
    body->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  body->bytes.append(data, n);
  return n;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
#include "engine/net/web/FetchWorker.inc"
#else
class HttpClient::Worker {
public:
  // The transfer thread's log lines belong to `owner`.
  explicit Worker(World* owner) {
    InitCurlOnce();
    multi_ = curl_multi_init();
    thread_ = std::thread([this, owner] {
      World::BindThisThread(owner);
      Run();
    });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  void Submit(std::uint64_t id, HttpRequestOptions options, std::function<void(const HttpResponse&)> done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->body.cap = options.maxReplyBytes;
    transfer->options = std::move(options);
    transfer->done = std::move(done);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      incoming_.push_back(std::move(transfer));
      ++pending_;
    }
    curl_multi_wakeup(multi_);
  }

  // Drops a transfer (its callback is never called).
  void Abandon(std::uint64_t id) {
    {
      std::lock_guard lock(mutex_);
      abandoned_.push_back(id);
    }
    curl_multi_wakeup(multi_);
  }

  int pending() const { return pending_.load(); }

private:
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::uint64_t id = 0;
    HttpRequestOptions options;
    std::function<void(const HttpResponse&)> done;
    Body body;
    char errorText[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      if (easy) curl_easy_cleanup(easy);
      if (headers) curl_slist_free_all(headers);
    }
  };

  void Run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> batch;
      std::vector<std::uint64_t> abandoned;
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        batch.swap(incoming_);
        abandoned.swap(abandoned_);
      }
      for (auto id : abandoned) Drop(id, batch);
      for (auto& t : batch)
        if (t) Start(std::move(t));
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      curl_multi_poll(multi_, nullptr, 0, kPollTimeoutMs, nullptr);
    }
    // Abandoned: their callbacks would reach services that are going away.
    for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_, easy);
    active_.clear();
  }

  void Drop(std::uint64_t id, std::vector<std::unique_ptr<Transfer>>& notStarted) {
    for (auto& t : notStarted)
      if (t && t->id == id) {
        t.reset();
        --pending_;
        return;
      }
    for (auto it = active_.begin(); it != active_.end(); ++it)
      if (it->second->id == id) {
        curl_multi_remove_handle(multi_, it->first);
        active_.erase(it);
        --pending_;
        return;
      }
  }

  void Start(std::unique_ptr<Transfer> t) {
    if (IsFileUrl(t->options.url)) {
      Deliver(*t, FileAnswer(t->options.url, t->options.maxReplyBytes));
      return;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
      HttpResponse r;
      r.networkError = true;
      r.error = "cannot create a transfer";
      Deliver(*t, r);
      return;
    }
    t->easy = easy;
    const HttpRequestOptions& s = t->options;
    curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");  // file:// is read by FileAnswer
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Pondra");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    // A declared length over the cap ends the transfer before the body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s.maxReplyBytes));
    long timeoutMs =
        s.timeoutSeconds > 0 ? std::max(1L, long(std::lround((s.timeoutSeconds + kTransferSlackSeconds) * 1000))) : 0L;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (s.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(s.body.size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, s.body.c_str());
      if (!s.contentType.empty())
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + s.contentType).c_str());
      t->headers = curl_slist_append(t->headers, "Expect:");
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    }
    curl_multi_add_handle(multi_, easy);
    active_[easy] = std::move(t);
  }

  void Finish(CURL* easy, CURLcode result) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    HttpResponse r;
    if (t->body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      r.networkError = true;
      r.error = TooLargeText(t->options.maxReplyBytes);
    } else if (result != CURLE_OK) {
      r.networkError = true;
      r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    } else {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.body = std::move(t->body.bytes);
    }
    Deliver(*t, r);
  }

  void Deliver(Transfer& t, const HttpResponse& r) {
    if (t.done) t.done(r);
    --pending_;
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  bool stop_ = false;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<std::uint64_t> abandoned_;
  std::atomic<int> pending_{0};
  std::map<CURL*, std::unique_ptr<Transfer>> active_;  // transfer thread only
};
#endif

HttpClient::HttpClient(World& world)
    : world_(world),
      maxTimeoutSeconds_(ServiceSetting(world.settings(), "http.max_timeout_s", 0, 0, 1e6)),
      latencySeconds_(ServiceSetting(world.settings(), "http.latency_s", kDefaultLatencySeconds, 0, 60)),
      maxReplyBytes_(std::size_t(ServiceSetting(world.settings(), "http.max_reply_bytes", double(kDefaultMaxReplyBytes), 1, 1e12))),
      worker_(std::make_unique<Worker>(&world)) {}

HttpRequestOptions HttpClient::Bounded(HttpRequestOptions options) const {
  if (maxTimeoutSeconds_ > 0 && (options.timeoutSeconds <= 0 || options.timeoutSeconds > maxTimeoutSeconds_))
    options.timeoutSeconds = maxTimeoutSeconds_;
  if (!std::isfinite(options.timeoutSeconds) || options.timeoutSeconds < 0) options.timeoutSeconds = 0;
  if (!std::isfinite(options.latencySeconds) || options.latencySeconds < 0) options.latencySeconds = latencySeconds_;
  if (options.maxReplyBytes == 0) options.maxReplyBytes = maxReplyBytes_;
  return options;
}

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
    inFlight_.erase(id);
    request->response_ = std::move(response);
    const HttpRequestOptions& s = request->options_;
    world->Trace("http", {{"method", s.method}, {"url", s.url}, {"status", request->response_.status},
                          {"error", request->response_.error}});
    request->MarkDone();
  };
  if (bounded.timeoutSeconds > 0) {
    double timeout = bounded.timeoutSeconds;
    op->SetTimeout(timeout, [this, finish, id, timeout] {
      worker_->Abandon(id);
      HttpResponse r;
      r.networkError = true;
      r.error = TimedOutText(timeout);
      finish(std::move(r));
    });
  }
  worker_->Submit(id, std::move(bounded),
                  [op, finish, hook = std::move(onTransferThread)](const HttpResponse& response) {
                    if (hook) hook(response);
                    op->Complete([finish, response] { finish(response); });
                  });
  return request;
}

int HttpClient::pendingTransfers() const { return int(inFlight_.size()); }

}  // namespace engine
