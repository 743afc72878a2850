// HttpClient: one transfer thread driving a curl multi handle. Requests are
// handed over through a locked queue and curl_multi_wakeup; answers go back
// through the request's callback on the transfer thread, and, for requests
// of the main thread, through the World's main-thread context.
#include "engine/net/HttpClient.h"

#include "engine/core/World.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr long kMaxRedirects = 32;
constexpr int kPollTimeoutMs = 1000;  // the thread wakes at least this often

bool IsFileUrl(const std::string& url) {
  if (url.size() < 5) return false;
  std::string scheme = url.substr(0, 5);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "file:";
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

class HttpClient::Worker {
public:
  Worker() {
    InitCurlOnce();
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Run(); });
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

  void Submit(HttpRequestSpec spec, BackgroundCallback done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->spec = std::move(spec);
    transfer->done = std::move(done);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      incoming_.push_back(std::move(transfer));
      ++pending_;
    }
    curl_multi_wakeup(multi_);
  }

  int pending() const { return pending_.load(); }

private:
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequestSpec spec;
    BackgroundCallback done;
    std::string body;
    char errorText[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      if (easy) curl_easy_cleanup(easy);
      if (headers) curl_slist_free_all(headers);
    }
  };

  void Run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> batch;
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        batch.swap(incoming_);
      }
      for (auto& t : batch) Start(std::move(t));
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

  void Start(std::unique_ptr<Transfer> t) {
    CURL* easy = curl_easy_init();
    if (!easy) {
      HttpResponse r;
      r.networkError = true;
      r.error = "cannot create a transfer";
      Deliver(*t, r);
      return;
    }
    t->easy = easy;
    const HttpRequestSpec& s = t->spec;
    curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Pondra");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    long timeoutMs = s.timeoutSeconds > 0 ? std::max(1L, long(std::lround(s.timeoutSeconds * 1000))) : 0L;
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
    if (result != CURLE_OK) {
      r.networkError = true;
      r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    } else {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
      if (IsFileUrl(t->spec.url)) r.status = 200;
      r.body = std::move(t->body);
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
  std::atomic<int> pending_{0};
  std::map<CURL*, std::unique_ptr<Transfer>> active_;  // transfer thread only
};

HttpClient::HttpClient(World& world)
    : world_(world),
      maxTimeoutSeconds_(world.settings().GetNumberInRange("http.max_timeout_s", 0, 0, 86400)),
      worker_(std::make_unique<Worker>()) {}

HttpRequestSpec HttpClient::Bounded(HttpRequestSpec spec) const {
  if (maxTimeoutSeconds_ > 0 && (spec.timeoutSeconds <= 0 || spec.timeoutSeconds > maxTimeoutSeconds_))
    spec.timeoutSeconds = maxTimeoutSeconds_;
  return spec;
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::Of(World& world) {
  if (auto* client = world.Get<HttpClient>()) return *client;
  return world.Emplace<HttpClient>(world);
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, double timeoutSeconds) {
  HttpRequestSpec spec;
  spec.url = std::move(url);
  spec.timeoutSeconds = timeoutSeconds;
  return Send(std::move(spec));
}

std::shared_ptr<HttpRequest> HttpClient::Post(std::string url, std::string body, std::string contentType,
                                              double timeoutSeconds) {
  HttpRequestSpec spec;
  spec.method = "POST";
  spec.url = std::move(url);
  spec.body = std::move(body);
  spec.contentType = std::move(contentType);
  spec.timeoutSeconds = timeoutSeconds;
  return Send(std::move(spec));
}

std::shared_ptr<HttpRequest> HttpClient::Send(HttpRequestSpec spec) {
  auto request = std::make_shared<HttpRequest>(spec);
  World* world = &world_;
  worker_->Submit(Bounded(std::move(spec)), [world, request](const HttpResponse& response) {
    world->mainThread().Post([world, request, response] {
      request->response_ = response;
      const HttpRequestSpec& s = request->spec_;
      world->Trace("http", {{"method", s.method}, {"url", s.url}, {"status", response.status}, {"error", response.error}});
      request->MarkDone();
    });
  });
  return request;
}

void HttpClient::SendInBackground(HttpRequestSpec spec, BackgroundCallback done) {
  World* world = &world_;
  HttpRequestSpec traced = spec;
  worker_->Submit(Bounded(std::move(spec)), [world, traced, done = std::move(done)](const HttpResponse& response) {
    world->mainThread().Post([world, traced, status = response.status, error = response.error] {
      world->Trace("http", {{"method", traced.method}, {"url", traced.url}, {"status", status}, {"error", error}});
    });
    if (done) done(response);
  });
}

int HttpClient::pendingTransfers() const { return worker_->pending(); }

}  // namespace engine
