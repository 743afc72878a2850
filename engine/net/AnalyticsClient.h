// Analytics: the game's user properties and events. Each call is recorded as
// one JSON line in analytics.jsonl of the data directory
//   {"time": "...Z", "session": "...", "kind": "property", "name": ..., "value": ...}
//   {"time": "...Z", "session": "...", "kind": "event", "name": ..., "params": {...}}
// and traced as "analytics". With analytics.upload_url set, recorded lines
// are posted there (JSON Lines) in the background, in batches of
// analytics.batch_size, every analytics.upload_interval_s seconds or as soon
// as a batch is full; posted lines leave the file, and a failed post keeps
// them for the next try. Without an upload URL the lines stay in the file.
// Calls come from the main thread and never block on the network.
#pragma once
#include <nlohmann/json_fwd.hpp>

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
  // Lines recorded and not yet uploaded.
  int pendingLines() const;
  // Starts an upload now (if uploading is on and none is in flight).
  void Flush();

private:
  struct Core;
  // `field` is "value" or "params"; a null `detail` leaves it out.
  void Record(const char* kind, std::string_view name, const char* field, const nlohmann::json& detail);

  World& world_;
  std::string session_;
  std::shared_ptr<Core> core_;
};

}  // namespace engine
