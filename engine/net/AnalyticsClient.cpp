// AnalyticsClient: lines appended under a mutex; an uploader thread posts the
// oldest batch through the HttpClient and drops it from the file once the
// server has taken it.
#include "engine/net/AnalyticsClient.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WallClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace engine {
namespace {
constexpr const char* kFile = "analytics.jsonl";
constexpr double kDefaultIntervalSeconds = 30;
constexpr int kDefaultBatchSize = 50;
constexpr double kUploadTimeoutSeconds = 20;

std::string RandomSessionId() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> hex(0, 15);
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[hex(device)];
  return id;
}

// Empty lines are skipped and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
// Counts of lines therefore mean non-empty ones.
std::deque<std::string> SplitLines(const std::string& text) {
  std::deque<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
}  // namespace

// Shared by the recording thread, the uploader and the HTTP callback; the mutex guards the lines,
// the count and the flags. The URL, interval and batch size are set before the uploader starts and
// do not change afterwards.
struct AnalyticsClient::Core {
  std::mutex mutex;
  std::condition_variable wake;
  std::filesystem::path file;       // empty: lines kept in memory
  std::deque<std::string> memory;   // the lines, when there is no file
  int pending = 0;                  // lines recorded and not uploaded
  std::string uploadUrl;
  std::chrono::duration<double> interval{kDefaultIntervalSeconds};
  int batchSize = kDefaultBatchSize;
  bool inFlight = false;
  bool holdOff = false;             // after a failed post: wait a full interval
  bool flushAsked = false;
  bool stop = false;
  HttpClient* http = nullptr;
  std::thread uploader;

  // The caller holds the mutex, except in the constructor, where no other thread exists yet. A
  // file that cannot be read gives no lines.
  std::deque<std::string> ReadLinesLocked() {
    if (file.empty()) return memory;
    auto text = ReadWholeFile(file);
    return text ? SplitLines(*text) : std::deque<std::string>{};
  }

  void Append(const std::string& line) {
    bool full;
    {
      std::lock_guard lock(mutex);
      if (file.empty()) {
        memory.push_back(line);
      } else {
        std::string error;
        if (!AppendToFile(file, line + "\n", &error)) {
          Log::Warning("Analytics: " + error);
          // A line that was not written is not counted either.
          return;
        }
      }
      ++pending;
      full = !uploadUrl.empty() && pending >= batchSize;
    }
    if (full) wake.notify_one();
  }

  // Removes the first `count` lines (the batch the server has taken).
  void DropUploaded(size_t count) {
    // Lines recorded during the post went to the end, so the first ones are still the batch: with
    // 60 lines, 50 posted and 5 added meanwhile, the last 15 stay.
    std::lock_guard lock(mutex);
    if (file.empty()) {
      memory.erase(memory.begin(), memory.begin() + std::min(count, memory.size()));
    } else {
      auto lines = ReadLinesLocked();
      lines.erase(lines.begin(), lines.begin() + std::min(count, lines.size()));
      std::string text;
      for (auto& l : lines) text += l + "\n";
      std::string error;
      if (!WriteFileAtomically(file, text, &error)) Log::Warning("Analytics: " + error);
    }
    pending = std::max(0, pending - int(count));
  }

  // Holds the mutex except while waiting and while handing over a request. With 120 lines and
  // batches of 50, two posts follow each other at once and the last 20 lines wait for the interval
  // or a flush.
  void RunUploader(std::weak_ptr<Core> self) {
    std::unique_lock lock(mutex);
    while (!stop) {
      // Returns false when the interval runs out with nothing to act on. A flush gets past
      // holdOff, a full batch does not, and neither starts a post while one is in flight.
      bool woken = wake.wait_for(lock, interval, [&] {
        return stop || (!inFlight && (flushAsked || (!holdOff && pending >= batchSize)));
      });
      if (stop) break;
      if (!woken) holdOff = false;  // a whole interval has passed
      // The interval can end during a post; a second one now would send the same lines again. A
      // flush asked for meanwhile stays set, because its flag is cleared only below.
      if (inFlight) continue;
      flushAsked = false;
      if (pending == 0) continue;
      auto lines = ReadLinesLocked();
      size_t count = std::min(lines.size(), size_t(batchSize));
      if (count == 0) continue;
      std::string body;
      for (size_t i = 0; i < count; ++i) body += lines[i] + "\n";
      inFlight = true;
      HttpRequestSpec spec;
      spec.method = "POST";
      spec.url = uploadUrl;
      spec.body = std::move(body);
      spec.contentType = "application/x-ndjson";
      spec.timeoutSeconds = kUploadTimeoutSeconds;
      // The callback takes this mutex too, and recording must not wait for the hand-over.
      lock.unlock();
      // The weak pointer lets an answer arrive after the client is gone; it is then ignored and
      // the lines stay in the file.
      http->SendInBackground(std::move(spec), [self, count](const HttpResponse& response) {
        auto core = self.lock();
        if (!core) return;
        bool taken = !response.networkError && response.status >= 200 && response.status <= 299;
        // Dropped before inFlight is cleared, otherwise the uploader could read and post the same
        // lines again.
        if (taken) core->DropUploaded(count);
        {
          std::lock_guard done(core->mutex);
          core->inFlight = false;
          core->holdOff = !taken;
        }
        // Lets a full batch or a flush that waited for this answer go out now.
        core->wake.notify_one();
      });
      lock.lock();
    }
  }
};

AnalyticsClient::AnalyticsClient(World& world)
    : world_(world), session_(RandomSessionId()), core_(std::make_shared<Core>()) {
  core_->http = &HttpClient::Of(world);  // made first, so it goes last
  const Settings& s = world.settings();
  core_->uploadUrl = s.GetString("analytics.upload_url");
  // Bounded so that the uploader's timed wait can never overflow its clock.
  core_->interval = std::chrono::duration<double>(
      s.GetNumberInRange("analytics.upload_interval_s", kDefaultIntervalSeconds, 0.01, 86400));
  core_->batchSize = int(s.GetIntInRange("analytics.batch_size", kDefaultBatchSize, 1, 100000));
  if (!world.dataDir().empty()) {
    core_->file = world.dataDir() / kFile;
    // Lines left by an earlier run count as pending, so they are uploaded too.
    core_->pending = int(core_->ReadLinesLocked().size());
  }
  // Started last, since the thread reads the settings above. Without a URL there is no thread and
  // lines only accumulate.
  if (!core_->uploadUrl.empty()) {
    Core* core = core_.get();
    std::weak_ptr<Core> weak = core_;
    core->uploader = std::thread([core, weak] { core->RunUploader(weak); });
  }
}

AnalyticsClient::~AnalyticsClient() {
  {
    // Set under the mutex so that the uploader cannot miss it between testing its condition and
    // going to sleep. The join must come before core_ is released, because the thread uses a plain
    // pointer to it. Pending lines are not posted here.
    std::lock_guard lock(core_->mutex);
    core_->stop = true;
  }
  core_->wake.notify_one();
  if (core_->uploader.joinable()) core_->uploader.join();
}

AnalyticsClient& AnalyticsClient::Of(World& world) {
  if (auto* client = world.Get<AnalyticsClient>()) return *client;
  return world.Emplace<AnalyticsClient>(world);
}

void AnalyticsClient::SetUserProperty(std::string_view name, std::string_view value) {
  Record("property", name, "value", nlohmann::json(std::string(value)));
}

void AnalyticsClient::LogEvent(std::string_view name) { Record("event", name, nullptr, nullptr); }

void AnalyticsClient::LogEvent(std::string_view name, const Parameters& parameters) {
  nlohmann::json params = nlohmann::json::object();
  // A key given twice keeps its last value.
  for (auto& [key, value] : parameters) params[key] = value;
  Record("event", name, "params", params);
}

// Builds two objects: the recorded line, and a traced copy without time and session. A null field,
// as the plain LogEvent passes, leaves the detail out.
void AnalyticsClient::Record(const char* kind, std::string_view name, const char* field,
                             const nlohmann::json& detail) {
  nlohmann::json line = {{"time", FormatIsoUtc(WallClock::Of(world_).Now())},
                         {"session", session_},
                         {"kind", kind},
                         {"name", std::string(name)}};
  nlohmann::json traced = {{"kind", kind}, {"name", std::string(name)}};
  if (field) {
    line[field] = detail;
    traced[field] = detail;
  }
  // dump() without indentation escapes line breaks inside strings, so a record stays on one line,
  // as SplitLines needs.
  core_->Append(line.dump());
  world_.Trace("analytics", std::move(traced));
}

int AnalyticsClient::pendingLines() const {
  std::lock_guard lock(core_->mutex);
  return core_->pending;
}

void AnalyticsClient::Flush() {
  {
    std::lock_guard lock(core_->mutex);
    // Kept as a flag, so a request made during a post is acted on once that post ends.
    core_->flushAsked = true;
  }
  core_->wake.notify_one();
}

}  // namespace engine
