// CurlTransport: the desktop's HTTP transport, one transfer thread driving
// a curl multi handle. Requests are handed over through a locked queue and
// curl_multi_wakeup; answers go back through each transfer's callback.
#include "engine/net/HttpTransport.h"

#include "engine/core/World.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

constexpr long kMaxRedirects = 32;
constexpr int kPollTimeoutMs = 1000;  // the thread wakes at least this often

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

class CurlTransport final : public HttpTransport {
public:
  // The transfer thread's log lines belong to `owner`.
  explicit CurlTransport(World* owner) {
    InitCurlOnce();
    multi_ = curl_multi_init();
    thread_ = std::thread([this, owner] {
      World::BindThisThread(owner);
      Run();
    });
  }

  ~CurlTransport() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  void Submit(std::uint64_t id, HttpRequestOptions options, Done done) override {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->body.cap = options.maxReplyBytes;
    transfer->options = std::move(options);
    transfer->done = std::move(done);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      incoming_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
  }

  // Drops a transfer (its callback is never called).
  void Abandon(std::uint64_t id) override {
    {
      std::lock_guard lock(mutex_);
      abandoned_.push_back(id);
    }
    curl_multi_wakeup(multi_);
  }

private:
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::uint64_t id = 0;
    HttpRequestOptions options;
    Done done;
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
        return;
      }
    for (auto it = active_.begin(); it != active_.end(); ++it)
      if (it->second->id == id) {
        curl_multi_remove_handle(multi_, it->first);
        active_.erase(it);
        return;
      }
  }

  void Start(std::unique_ptr<Transfer> t) {
    if (http_transport::IsFileUrl(t->options.url)) {
      Deliver(*t, http_transport::FileAnswer(t->options.url, t->options.maxReplyBytes));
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
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, http_transport::TransferLimitMs(s.timeoutSeconds));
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
      r.error = http_transport::TooLargeText(t->options.maxReplyBytes);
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
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  bool stop_ = false;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<std::uint64_t> abandoned_;
  std::map<CURL*, std::unique_ptr<Transfer>> active_;  // transfer thread only
};
}  // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport(World* owner) { return std::make_unique<CurlTransport>(owner); }

}  // namespace engine
