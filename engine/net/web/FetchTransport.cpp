// FetchTransport: the browser's HTTP transport, the page's fetch (through
// Emscripten's fetch API), no thread. Answers arrive from the browser's
// event loop on the main thread and are handed to the request's operation
// like the curl thread's, so they complete under the same rules. The reply
// cap is checked on the whole reply (the browser reads it before we see
// it). A file:// address is a file of the page's own file system (its
// packaged data), read as the desktop reads one from disk, and answered on
// a later turn of the event loop like a transfer.
#include "engine/net/HttpTransport.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace engine {
namespace {

using http_transport::FileAnswer;
using http_transport::IsFileUrl;
using http_transport::TooLargeText;

// Live transfers by a process-wide key, so that an answer arriving after
// its transfer was abandoned (or its client destroyed) finds nothing.
struct FetchTransfer;
std::map<std::uint64_t, FetchTransfer*>& LiveTransfers() {
  static std::map<std::uint64_t, FetchTransfer*> live;
  return live;
}
std::uint64_t nextFetchKey = 1;

struct FetchTransfer {
  std::uint64_t key = 0;
  std::uint64_t id = 0;
  HttpRequestOptions options;
  HttpTransport::Done done;
  std::function<void()> finished;  // the worker's own bookkeeping
  std::string contentType;
  const char* headers[3] = {nullptr, nullptr, nullptr};
  emscripten_fetch_t* fetch = nullptr;
};

void OnFetchEnded(emscripten_fetch_t* fetch) {
  auto key = std::uint64_t(reinterpret_cast<std::uintptr_t>(fetch->userData));
  auto it = LiveTransfers().find(key);
  if (it == LiveTransfers().end()) return;  // abandoned: being closed by its owner
  std::unique_ptr<FetchTransfer> t(it->second);
  LiveTransfers().erase(it);
  HttpResponse r;
  std::size_t cap = t->options.maxReplyBytes;
  if (fetch->status == 0 || fetch->status == (unsigned short)-1) {
    r.networkError = true;
    // The browser tells a page nothing more of a failed connection.
    r.error = fetch->status == 0 ? "no answer from the server" : "transfer aborted";
  } else if (fetch->numBytes > cap) {
    r.networkError = true;
    r.error = TooLargeText(cap);
  } else {
    r.status = fetch->status;
    if (fetch->data && fetch->numBytes) r.body.assign(fetch->data, std::size_t(fetch->numBytes));
  }
  emscripten_fetch_close(fetch);
  if (t->done) t->done(r);
  if (t->finished) t->finished();
}

// A file's answer, kept until the event loop hands it over.
struct FileAnswerOnLaterTurn {
  std::uint64_t key = 0;
  HttpResponse response;
};

void OnFileAnswer(void* arg) {
  std::unique_ptr<FileAnswerOnLaterTurn> a(static_cast<FileAnswerOnLaterTurn*>(arg));
  auto it = LiveTransfers().find(a->key);
  if (it == LiveTransfers().end()) return;  // abandoned
  std::unique_ptr<FetchTransfer> t(it->second);
  LiveTransfers().erase(it);
  if (t->done) t->done(a->response);
  if (t->finished) t->finished();
}

class FetchTransport final : public HttpTransport {
public:
  ~FetchTransport() override {
    // Abandoned: their callbacks would reach services that are going away.
    for (auto id : std::vector<std::uint64_t>(ids_.begin(), ids_.end())) Abandon(id);
  }

  void Submit(std::uint64_t id, HttpRequestOptions options, Done done) override {
    auto t = std::make_unique<FetchTransfer>();
    t->key = nextFetchKey++;
    t->id = id;
    t->options = std::move(options);
    t->done = std::move(done);
    t->finished = [this, id] { ids_.erase(id); };
    const HttpRequestOptions& s = t->options;

    if (IsFileUrl(s.url)) {
      auto answer = std::make_unique<FileAnswerOnLaterTurn>();
      answer->key = t->key;
      answer->response = FileAnswer(s.url, s.maxReplyBytes);
      FetchTransfer* raw = t.release();
      LiveTransfers()[raw->key] = raw;
      ids_.insert(id);
      emscripten_async_call(&OnFileAnswer, answer.release(), 0);
      return;
    }

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, s.method == "POST" ? "POST" : "GET", sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(http_transport::TransferLimitMs(s.timeoutSeconds));
    attr.onsuccess = &OnFetchEnded;
    attr.onerror = &OnFetchEnded;
    attr.userData = reinterpret_cast<void*>(std::uintptr_t(t->key));
    if (s.method == "POST") {
      attr.requestData = s.body.data();
      attr.requestDataSize = s.body.size();
      if (!s.contentType.empty()) {
        t->contentType = s.contentType;
        t->headers[0] = "Content-Type";
        t->headers[1] = t->contentType.c_str();
        attr.requestHeaders = t->headers;
      }
    }
    FetchTransfer* raw = t.release();
    LiveTransfers()[raw->key] = raw;
    ids_.insert(id);
    raw->fetch = emscripten_fetch(&attr, raw->options.url.c_str());
  }

  // Drops a transfer (its callback is never called).
  void Abandon(std::uint64_t id) override {
    ids_.erase(id);
    for (auto it = LiveTransfers().begin(); it != LiveTransfers().end(); ++it) {
      if (it->second->id != id) continue;
      std::unique_ptr<FetchTransfer> t(it->second);
      LiveTransfers().erase(it);
      if (t->fetch) emscripten_fetch_close(t->fetch);  // its error callback finds nothing
      return;
    }
  }

private:
  std::set<std::uint64_t> ids_;  // requests of this client in flight
};

}  // namespace

// One thread: the transfers' log lines are the main thread's.
std::unique_ptr<HttpTransport> CreateHttpTransport(World*) { return std::make_unique<FetchTransport>(); }

}  // namespace engine
