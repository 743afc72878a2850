// Analytics: the game's user properties and events. Each call is recorded as
// one JSON line in analytics.jsonl of the data directory
//   {"time": "...Z", "session": "...", "kind": "property", "name": ..., "value": ...}
//   {"time": "...Z", "session": "...", "kind": "event", "name": ..., "params": {...}}
// and traced as "analytics". The lines not yet uploaded are kept in memory
// and written by the World's DurableWriter thread, so a call never waits for
// the disk; the file keeps the newest lines within analytics.max_file_bytes
// (older ones go first; a larger file is read from its tail). A line of the
// file that is not a JSON object (torn by a full disk) is dropped with a
// warning, never uploaded. With analytics.upload_url set, lines are posted
// there (JSON Lines) in batches of analytics.batch_size, every
// analytics.upload_interval_s seconds of the World's real clock or as soon as
// a batch is full; posted lines leave the file, and a failed post keeps them
// until the next interval. Uploads are HTTP operations timed by the World's
// clock (analytics.latency_s), so headless runs upload on fixed frames.
// Main thread only.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class World;

// The World's analytics client (a service: AnalyticsClient::Of(world)).
class AnalyticsClient {
public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  explicit AnalyticsClient(World& world);
  ~AnalyticsClient();
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  static AnalyticsClient& Of(World& world);

  void SetUserProperty(std::string_view name, std::string_view value);
  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, const Parameters& parameters);

  // A random id of this run, written on every line.
  const std::string& sessionId() const { return session_; }
  // Lines recorded and not yet uploaded (or dropped for the size limit).
  int pendingLines() const { return int(lines_.size()); }
  // Starts an upload with the next frame (if uploading is on and none is in flight).
  void Flush() { flushAsked_ = true; }

  static constexpr double kDefaultIntervalSeconds = 30;
  static constexpr int kDefaultBatchSize = 50;
  static constexpr double kDefaultMaxFileBytes = 1 << 20;
  static constexpr double kDefaultMaxReplyBytes = 64 << 10;

private:
  class Uploader;
  // `field` is "value" or "params"; a null `detail` leaves it out.
  void Record(const char* kind, std::string_view name, const char* field, const nlohmann::json& detail);
  void LoadFile();
  void Keep(std::string line);
  void RewriteFile();
  void UploadIfDue();
  std::string Joined() const;

  World& world_;
  std::string session_;
  std::filesystem::path file_;  // empty: lines kept in memory only
  std::deque<std::string> lines_;
  long long firstLine_ = 0;     // the number of lines_.front() since the start
  std::size_t bytes_ = 0;       // of lines_, newlines included
  std::size_t maxFileBytes_;
  std::string uploadUrl_;
  double intervalSeconds_;
  int batchSize_;
  double latencySeconds_;
  std::size_t maxReplyBytes_;
  double nextIntervalAt_;
  bool inFlight_ = false;
  bool holdOff_ = false;        // after a failed post: wait for the next interval
  bool flushAsked_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<Uploader> uploader_;
};

}  // namespace engine
