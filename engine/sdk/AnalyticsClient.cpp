// AnalyticsClient: the pending lines in memory, mirrored to analytics.jsonl
// through the DurableWriter (appends, and a rewrite when lines leave); a
// frame system starts the uploads on the World's clock.
#include "engine/sdk/AnalyticsClient.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"
#include "engine/net/DurableWriter.h"
#include "engine/net/HttpClient.h"
#include "engine/net/ServiceSetting.h"
#include "engine/net/WallClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {
namespace {
constexpr const char* kFile = "analytics.jsonl";
constexpr double kUploadTimeoutSeconds = 20;
constexpr double kDefaultLatencySeconds = 0.05;
// Past the size limit the file is cut to this share of it, so that a full
// file is rewritten once per quarter of the limit, not once per line.
constexpr double kTrimToShare = 0.75;

std::string RandomSessionId(World& world) {
  std::uint64_t bits = world.RandomIdentifierBits();
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[(bits >> (4 * i)) & 15];
  return id;
}

}  // namespace

// Starts the uploads that are due, once per frame, after the per-frame hooks.
class AnalyticsClient::Uploader final : public System {
public:
  explicit Uploader(AnalyticsClient& client) : client_(client) {}
  void Run(World&, FramePhase) override { client_.UploadIfDue(); }

private:
  AnalyticsClient& client_;
};

AnalyticsClient::AnalyticsClient(World& world) : world_(world), session_(RandomSessionId(world)) {
  HttpClient::Of(world);    // made first, so they go last
  DurableWriter::Of(world);
  const Settings& s = world.settings();
  uploadUrl_ = s.GetString("analytics.upload_url");
  intervalSeconds_ = ServiceSetting(s, "analytics.upload_interval_s", kDefaultIntervalSeconds, 0.01, 1e7);
  batchSize_ = int(ServiceSetting(s, "analytics.batch_size", kDefaultBatchSize, 1, 1e6));
  maxFileBytes_ = std::size_t(ServiceSetting(s, "analytics.max_file_bytes", kDefaultMaxFileBytes, 1024, 1e10));
  latencySeconds_ = ServiceSetting(s, "analytics.latency_s", kDefaultLatencySeconds, 0, 60);
  maxReplyBytes_ = std::size_t(ServiceSetting(s, "analytics.max_reply_bytes", kDefaultMaxReplyBytes, 1, 1e9));
  nextIntervalAt_ = world.time().unscaledTime + intervalSeconds_;
  if (!world.dataDir().empty()) {
    file_ = world.dataDir() / kFile;
    RemoveLeftoverTemporaryFiles(file_);
    LoadFile();
  }
  if (!uploadUrl_.empty()) {
    uploader_ = std::make_unique<Uploader>(*this);
    world.AddSystem(FramePhase::Late, uploader_.get());
  }
}

// The lines an earlier run left. A file past the limit (an older build, a
// foreign write) is not read whole: only its tail, the newest whole lines
// within the limit. A line that is not a JSON object (torn by a full disk,
// written by someone else) is dropped, never uploaded; the file is then
// rewritten with what was kept.
void AnalyticsClient::LoadFile() {
  // One byte more than the limit: the byte before the part that is kept.
  FileContents read = ReadRegularFileTail(file_, maxFileBytes_ + 1);
  if (read.status == FileStatus::Missing) return;
  if (!read.ok()) {
    Log::Warning("Analytics: " + file_.string() + " cannot be used (" + read.problem +
                 "); it is replaced by this run's lines");
    RewriteFile();
    return;
  }
  std::string_view text = read.bytes;
  bool cut = read.size > maxFileBytes_;
  if (cut) {
    bool startsALine = !text.empty() && text.front() == '\n';
    if (!text.empty()) text.remove_prefix(1);
    if (!startsALine) {
      std::size_t end = text.find('\n');
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    Log::Warning("Analytics: " + file_.string() + " is over " + std::to_string(maxFileBytes_) +
                 " bytes; keeping the newest lines");
  }
  int dropped = 0;
  std::string firstProblem;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    std::string problem;
    auto parsed = ParseBoundedJson(line, &problem);
    if (parsed && !parsed->is_object()) problem = "not a JSON object";
    if (!problem.empty()) {
      if (dropped++ == 0) firstProblem = problem;
      continue;
    }
    bytes_ += line.size() + 1;
    lines_.emplace_back(line);
  }
  if (dropped > 0)
    Log::Warning("Analytics: " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " of " +
                 file_.string() + " dropped, never to be uploaded: not a JSON object line (the first: " +
                 firstProblem + "; a line torn by a full disk, or a foreign one)");
  if (cut || dropped > 0) RewriteFile();
}

AnalyticsClient::~AnalyticsClient() {
  *alive_ = false;
  if (uploader_) world_.RemoveSystem(uploader_.get());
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
  for (auto& [key, value] : parameters) params[key] = value;
  Record("event", name, "params", params);
}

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
  Keep(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  world_.Trace("analytics", std::move(traced));
}

void AnalyticsClient::Keep(std::string line) {
  bytes_ += line.size() + 1;
  lines_.push_back(std::move(line));
  if (bytes_ <= maxFileBytes_) {
    if (!file_.empty()) DurableWriter::Of(world_).Append(file_, lines_.back() + "\n");
    return;
  }
  auto keep = std::size_t(double(maxFileBytes_) * kTrimToShare);
  while (!lines_.empty() && bytes_ > keep) {
    bytes_ -= lines_.front().size() + 1;
    lines_.pop_front();
    ++firstLine_;
  }
  RewriteFile();
}

std::string AnalyticsClient::Joined() const {
  std::string text;
  text.reserve(bytes_);
  for (auto& l : lines_) (text += l) += '\n';
  return text;
}

void AnalyticsClient::RewriteFile() {
  if (!file_.empty()) DurableWriter::Of(world_).Replace(file_, Joined());
}

void AnalyticsClient::UploadIfDue() {
  double now = world_.time().unscaledTime;
  bool intervalPassed = now + 1e-9 >= nextIntervalAt_;
  if (intervalPassed) {
    holdOff_ = false;
    nextIntervalAt_ = now + intervalSeconds_;
  }
  if (inFlight_ || lines_.empty()) return;
  if (!(flushAsked_ || intervalPassed || (!holdOff_ && int(lines_.size()) >= batchSize_))) return;
  flushAsked_ = false;
  std::size_t count = std::min(lines_.size(), std::size_t(batchSize_));
  std::string body;
  for (std::size_t i = 0; i < count; ++i) (body += lines_[i]) += '\n';
  HttpRequestOptions request;
  request.method = "POST";
  request.url = uploadUrl_;
  request.body = std::move(body);
  request.contentType = "application/x-ndjson";
  request.timeoutSeconds = kUploadTimeoutSeconds;
  request.latencySeconds = latencySeconds_;
  request.maxReplyBytes = maxReplyBytes_;
  inFlight_ = true;
  long long upTo = firstLine_ + (long long)count;  // the batch: lines before this number
  auto sent = HttpClient::Of(world_).Send(std::move(request));
  // The callback holds the request weakly: an abandoned request must not keep itself.
  sent->OnCompleted([this, alive = alive_, weakSent = std::weak_ptr<HttpRequest>(sent), upTo] {
    auto sent = weakSent.lock();
    if (!*alive || !sent) return;
    inFlight_ = false;
    bool taken = !sent->isNetworkError() && sent->responseCode() >= 200 && sent->responseCode() <= 299;
    holdOff_ = !taken;
    if (!taken) return;
    // Lines dropped for the size limit meanwhile may have taken part of the batch.
    bool dropped = false;
    while (!lines_.empty() && firstLine_ < upTo) {
      bytes_ -= lines_.front().size() + 1;
      lines_.pop_front();
      ++firstLine_;
      dropped = true;
    }
    if (dropped) RewriteFile();
  });
}

}  // namespace engine
