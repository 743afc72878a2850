// Remote configuration: values that the maker sets on a server, read by key.
// Defaults are registered at start; a fetch loads one JSON object of
// key/value pairs from the configured URL (http(s):// or file://) over the
// HttpClient; an activation makes the fetched values current. Values are kept
// as text and converted on reading, so a read of the wrong type fails.
// Fetched and activated values, the last fetch time and status live in
// remote_config.json of the data directory across runs.
//
// Limits: a reply over remote_config.max_reply_bytes is cut off and counts
// as a failed fetch (the values stay as they were); of a reply, keys longer
// than remote_config.max_key_length are dropped and no more than
// remote_config.max_keys are kept. A cache file over its limit is set aside
// unread, and temporary files a killed run left are removed on start. A
// reply or a cache nested deeper than kMaxJsonDepth is refused with a
// warning (the reply as a failed fetch), as is a cache that is not a
// regular file.
//
// Timing: fetches and settings changes are operations of the World's
// main-thread context (remote_config.latency_s of simulated latency, the
// fetch's time-out on the same clock): they end on the main thread, in
// headless runs on frames fixed by the clock, and continuations made with
// ContinueWith run there too. The cache file is written by the World's
// DurableWriter thread; reads take a lock that is never held across a disk
// access. Destroying the client abandons a fetch in flight: its task never
// ends. Calls come from the main thread; reads are safe from any thread.
#pragma once
#include "engine/base/Assets.h"
#include "engine/net/WallClock.h"
#include "engine/sdk/ServiceTask.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class World;

enum class LastFetchStatus { Success, Failure, Pending };
// None: no failure on record. Throttled: asked for within the cache age of
// the last successful fetch. Error: no answer, or an HTTP error status.
// Other: an answer that is not one JSON object of key/value pairs.
enum class FetchFailureReason { None, Throttled, Error, Other };
const char* ToString(LastFetchStatus status);
const char* ToString(FetchFailureReason reason);

struct RemoteConfigSettings {
  // Time-out of a fetch; 0 means the build's default (remote_config.fetch_timeout_s).
  std::uint64_t fetchTimeoutMs = 0;
  // The default cache age: a fetch with it within this time of the last
  // successful fetch is throttled.
  std::uint64_t minimumFetchIntervalMs = 0;
};

struct RemoteConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Failure;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
  std::optional<WallClock::TimePoint> fetchTime;   // of the last successful fetch
  WallClock::TimePoint throttledEndTime{};         // set by the last throttled fetch
};

using RemoteConfigValue = std::variant<bool, long long, double, std::string>;

// The World's remote-configuration client (a service: RemoteConfigClient::Of(world)).
class RemoteConfigClient {
public:
  // Reads remote_config.url, remote_config.fetch_timeout_s and
  // remote_config.minimum_fetch_interval_s from the World's settings.
  explicit RemoteConfigClient(World& world);
  ~RemoteConfigClient();
  RemoteConfigClient(const RemoteConfigClient&) = delete;
  RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

  static RemoteConfigClient& Of(World& world);

  // Replaces the defaults (answered for keys that no activation holds).
  void SetDefaults(const std::vector<std::pair<std::string, RemoteConfigValue>>& defaults);

  RemoteConfigSettings settings() const;
  // Applied at once; the task ends with the operation's latency.
  std::shared_ptr<ServiceTask> SetSettingsAsync(RemoteConfigSettings settings);

  // With the default cache age (the minimum fetch interval).
  std::shared_ptr<ServiceTask> FetchAsync();
  // A cache age of zero always goes to the server.
  std::shared_ptr<ServiceTask> FetchAsync(std::chrono::milliseconds cacheAge);
  // Makes the fetched values current; ends at once (completed either way).
  std::shared_ptr<ServiceTask> ActivateAsync();

  // The current value of a key converted to the type; nothing when the key
  // is unknown or its text is not of that type.
  std::optional<bool> GetBoolean(std::string_view key) const;
  std::optional<long long> GetLong(std::string_view key) const;
  std::optional<std::string> GetString(std::string_view key) const;

  RemoteConfigInfo info() const;
  // The URL fetched, after resolving a relative path.
  const std::string& url() const { return url_; }

  // A URL with a scheme stays as it is; an absolute path becomes file://;
  // a relative path ("config/remote_config.json") is looked up below the
  // folder that holds the world's config directory, then below the folders
  // that hold its asset roots (the source or install tree, beside assets/),
  // then the current directory, and becomes file:// of the first that exists.
  static std::string ResolveUrl(const std::string& configured, const std::filesystem::path& configDir = {},
                                const Assets& assets = {});

  static constexpr double kDefaultLatencySeconds = 0.05;
  static constexpr double kDefaultMaxReplyBytes = 256 << 10;
  static constexpr double kDefaultMaxKeys = 1000;
  static constexpr double kDefaultMaxKeyLength = 256;

private:
  struct Core;

  World& world_;
  std::string url_;
  double defaultTimeoutSeconds_;
  double latencySeconds_;
  std::size_t maxReplyBytes_;
  std::size_t maxKeys_;
  std::size_t maxKeyLength_;
  std::shared_ptr<Core> core_;
};

}  // namespace engine
