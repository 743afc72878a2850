// CurlTransport: the desktop's HTTP transport, one transfer thread driving
// a curl multi handle. Requests are handed over through a locked queue and
// curl_multi_wakeup; answers go back through each transfer's callback.
#include "engine/net/HttpTransport.h"

#include "engine/core/World.h"

// The functions are called through the table below, not by name.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <type_traits>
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

// libcurl, loaded when the first transport starts rather than linked: with
// the libraries it draws in (TLS, Kerberos, LDAP, SSH, IDN...) it costs the
// program some milliseconds of loading and binding before main, which the
// window's first frame waits for, and nothing goes on the network before a
// transport exists. Null functions when it cannot be loaded (every request
// then fails as a network error).
struct CurlApi {
  bool loaded = false;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

const CurlApi& Curl() {
  static const CurlApi api = [] {
    CurlApi a;
    // Debian's libcurl4 (OpenSSL) or libcurl3-gnutls, the same interface.
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = ::dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return a;
    bool all = true;
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      all = all && fn;
    };
    find(a.global_init, "curl_global_init");
    find(a.multi_init, "curl_multi_init");
    find(a.multi_cleanup, "curl_multi_cleanup");
    find(a.multi_wakeup, "curl_multi_wakeup");
    find(a.multi_perform, "curl_multi_perform");
    find(a.multi_info_read, "curl_multi_info_read");
    find(a.multi_poll, "curl_multi_poll");
    find(a.multi_add_handle, "curl_multi_add_handle");
    find(a.multi_remove_handle, "curl_multi_remove_handle");
    find(a.easy_init, "curl_easy_init");
    find(a.easy_cleanup, "curl_easy_cleanup");
    find(a.easy_setopt, "curl_easy_setopt");
    find(a.easy_getinfo, "curl_easy_getinfo");
    find(a.easy_strerror, "curl_easy_strerror");
    find(a.slist_append, "curl_slist_append");
    find(a.slist_free_all, "curl_slist_free_all");
    // Kept loaded for the process's life (never dlclose'd).
    a.loaded = all && a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return a;
  }();
  return api;
}

class CurlTransport final : public HttpTransport {
public:
  // The transfer thread's log lines belong to `owner`.
  explicit CurlTransport(World* owner) {
    if (Curl().loaded) multi_ = Curl().multi_init();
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
    Wake();
    thread_.join();
    if (multi_) Curl().multi_cleanup(multi_);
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
    Wake();
  }

  // Drops a transfer (its callback is never called).
  void Abandon(std::uint64_t id) override {
    {
      std::lock_guard lock(mutex_);
      abandoned_.push_back(id);
    }
    Wake();
  }

private:
  void Wake() {
    if (multi_) {
      Curl().multi_wakeup(multi_);
    } else {
      std::lock_guard lock(mutex_);
      wake_.notify_all();
    }
  }

  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::uint64_t id = 0;
    HttpRequestOptions options;
    Done done;
    Body body;
    char errorText[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      if (easy) Curl().easy_cleanup(easy);
      if (headers) Curl().slist_free_all(headers);
    }
  };

  void Run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> batch;
      std::vector<std::uint64_t> abandoned;
      {
        std::unique_lock lock(mutex_);
        // Without libcurl nothing polls: wait here for requests.
        if (!multi_) wake_.wait(lock, [&] { return stop_ || !incoming_.empty() || !abandoned_.empty(); });
        if (stop_) break;
        batch.swap(incoming_);
        abandoned.swap(abandoned_);
      }
      for (auto id : abandoned) Drop(id, batch);
      for (auto& t : batch)
        if (t) Start(std::move(t));
      if (!multi_) continue;
      int running = 0;
      Curl().multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = Curl().multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
      Curl().multi_poll(multi_, nullptr, 0, kPollTimeoutMs, nullptr);
    }
    // Abandoned: their callbacks would reach services that are going away.
    for (auto& [easy, t] : active_) Curl().multi_remove_handle(multi_, easy);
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
        Curl().multi_remove_handle(multi_, it->first);
        active_.erase(it);
        return;
      }
  }

  void Start(std::unique_ptr<Transfer> t) {
    if (http_transport::IsFileUrl(t->options.url)) {
      Deliver(*t, http_transport::FileAnswer(t->options.url, t->options.maxReplyBytes));
      return;
    }
    CURL* easy = multi_ ? Curl().easy_init() : nullptr;
    if (!easy) {
      HttpResponse r;
      r.networkError = true;
      r.error = multi_ ? "cannot create a transfer" : "no HTTP: libcurl could not be loaded";
      Deliver(*t, r);
      return;
    }
    t->easy = easy;
    const HttpRequestOptions& s = t->options;
    Curl().easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");  // file:// is read by FileAnswer
    Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    Curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    Curl().easy_setopt(easy, CURLOPT_USERAGENT, "Pondra");
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    // A declared length over the cap ends the transfer before the body comes.
    Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s.maxReplyBytes));
    Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, http_transport::TransferLimitMs(s.timeoutSeconds));
    if (s.method == "POST") {
      Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(s.body.size()));
      Curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, s.body.c_str());
      if (!s.contentType.empty())
        t->headers = Curl().slist_append(t->headers, ("Content-Type: " + s.contentType).c_str());
      t->headers = Curl().slist_append(t->headers, "Expect:");
      Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    }
    Curl().multi_add_handle(multi_, easy);
    active_[easy] = std::move(t);
  }

  void Finish(CURL* easy, CURLcode result) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active_.erase(it);
    Curl().multi_remove_handle(multi_, easy);
    HttpResponse r;
    if (t->body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      r.networkError = true;
      r.error = http_transport::TooLargeText(t->options.maxReplyBytes);
    } else if (result != CURLE_OK) {
      r.networkError = true;
      r.error = t->errorText[0] ? t->errorText : Curl().easy_strerror(result);
    } else {
      Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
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
  std::condition_variable wake_;  // without libcurl only
  bool stop_ = false;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<std::uint64_t> abandoned_;
  std::map<CURL*, std::unique_ptr<Transfer>> active_;  // transfer thread only
};
}  // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport(World* owner) { return std::make_unique<CurlTransport>(owner); }

}  // namespace engine
