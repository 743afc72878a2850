// RemoteConfigClient: values as text under one mutex; fetches go out through
// the HttpClient (the reply is parsed on the transfer thread) and end on the
// main thread with the request; the cache file goes to the DurableWriter.
#include "engine/sdk/RemoteConfigClient.h"

#include "engine/base/Assets.h"
#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"
#include "engine/net/HttpClient.h"
#include "engine/net/DurableWriter.h"
#include "engine/net/ServiceSetting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

namespace engine {
namespace {
using std::chrono::milliseconds;
using Values = std::map<std::string, std::string, std::less<>>;

constexpr const char* kCacheFile = "remote_config.json";
constexpr double kFallbackTimeoutSeconds = 30;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
  // which is undefined.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Ignores case and outer spaces: " Yes " gives true. Other text, such as "2" or an empty string,
// gives no value, which callers can tell apart from false.
std::optional<bool> ParseBoolean(std::string_view text) {
  std::string t = Lower(Trim(text));
  if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "on" || t == "1") return true;
  if (t == "false" || t == "f" || t == "no" || t == "n" || t == "off" || t == "0") return false;
  return std::nullopt;
}

// The whole trimmed text must be one decimal integer: " +42 " gives 42, while "12.0", an empty
// text and a number too large for long long give no value.
std::optional<long long> ParseLong(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Defaults are kept as text, like fetched values, so both go through the same parsers. Doubles use
// the JSON form, which is short and reads back exactly: 0.5 gives "0.5", where std::to_string
// would give "0.500000". A default of 1.0 becomes "1.0", which GetLong cannot read.
std::string ToText(const RemoteConfigValue& value) {
  struct Visitor {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(long long v) const { return std::to_string(v); }
    std::string operator()(double v) const { return nlohmann::json(v).dump(); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, value);
}

// A fetched JSON value as the text the client keeps: strings as they are,
// everything else in its JSON form.
std::string ToText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

long long ToUnixMs(WallClock::TimePoint t) {
  return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
}
// A time read from the cache: kept within the years 1970 to 2170, so that no
// stored number can overflow the clock's nanoseconds (good to 2262).
WallClock::TimePoint FromUnixMs(long long ms) {
  constexpr long long kMaxMs = 1000LL * 3600 * 24 * 365 * 200;
  return WallClock::TimePoint(milliseconds(std::clamp(ms, 0LL, kMaxMs)));
}

std::optional<LastFetchStatus> StatusFromText(const std::string& text) {
  // Pending is left out because CacheText never writes it; for any other text Load keeps the
  // status that info started with.
  for (auto s : {LastFetchStatus::Success, LastFetchStatus::Failure})
    if (text == ToString(s)) return s;
  return std::nullopt;
}
// An absent or unknown reason reads as None, so a damaged cache member does no more than lose the
// reason.
FetchFailureReason ReasonFromText(const std::string& text) {
  for (auto r : {FetchFailureReason::Throttled, FetchFailureReason::Error, FetchFailureReason::Other})
    if (text == ToString(r)) return r;
  return FetchFailureReason::None;
}

// The folder that holds `folder` ("/a/config/" -> "/a").
std::filesystem::path FolderAbove(const std::filesystem::path& folder) {
  std::filesystem::path p = folder.lexically_normal();
  // A trailing slash leaves a normalized path without a file name, so one parent_path() only
  // strips the slash: "/a/config/" becomes "/a/config", and the return then gives "/a".
  if (!p.has_filename()) p = p.parent_path();
  return p.parent_path();
}

// The keys a reply or the cache may hold.
struct KeyLimits {
  std::size_t maxKeys;
  // Counted in bytes, not in characters.
  std::size_t maxKeyLength;
};

// Keeps the values that pass the limits; `dropped` counts the others.
template <class Convert>
Values KeptValues(const nlohmann::json& object, KeyLimits limits, Convert convert, std::size_t* dropped = nullptr) {
  // The JSON object is walked in key order, so when there are too many keys the first in that
  // order stay. With maxKeys 2 and keys a, b and c, a and b are kept and one is counted as
  // dropped.
  Values out;
  std::size_t skipped = 0;
  if (object.is_object())
    for (auto& [k, v] : object.items()) {
      std::optional<std::string> text = convert(v);
      // A value the converter declines is left out without being counted, and it takes no room
      // under maxKeys.
      if (!text) continue;
      if (k.size() > limits.maxKeyLength || out.size() >= limits.maxKeys) {
        ++skipped;
        continue;
      }
      out[k] = std::move(*text);
    }
  if (dropped) *dropped = skipped;
  return out;
}

// CacheText writes each value as a JSON string, so a member of another type did not come from it
// and is left out.
Values ValuesFrom(const nlohmann::json& object, KeyLimits limits) {
  return KeptValues(object, limits, [](const nlohmann::json& v) -> std::optional<std::string> {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
  });
}

// A reply parsed on the transfer thread.
struct ParsedReply {
  // Stays false for a network error, a status outside 200 to 299, or a body that is not a JSON
  // object; OnAnswer tells these apart.
  bool isObject = false;
  std::string refused;  // why a reply that came was not read (too deep, not JSON)
  Values values;
  std::size_t dropped = 0;
};


}  // namespace

// These words are also stored in the cache and matched by StatusFromText. Changing one makes Load
// ignore the status in caches written before.
const char* ToString(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::Success: return "success";
    case LastFetchStatus::Failure: return "failure";
    case LastFetchStatus::Pending: return "pending";
  }
  return "failure";
}

const char* ToString(FetchFailureReason reason) {
  switch (reason) {
    case FetchFailureReason::None: return "none";
    case FetchFailureReason::Throttled: return "throttled";
    case FetchFailureReason::Error: return "error";
    case FetchFailureReason::Other: return "other";
  }
  return "none";
}

// A reply lands in `fetched`, ActivateAsync copies it to `activated`, and Find reads only
// `activated` and then `defaults`. Callbacks hold the Core weakly, so one that runs after the
// client is gone does nothing. Changes are made under the mutex, the cache text is taken in the
// same lock, and Persist is called after it is released.
struct RemoteConfigClient::Core {
  mutable std::mutex mutex;  // never held across a disk access
  Values defaults;
  Values fetched;
  Values activated;
  bool fetchedSinceActivation = false;
  RemoteConfigSettings settings;
  RemoteConfigInfo info;
  // Counts throttled calls too, until their EndFetch. Each increment needs exactly one EndFetch,
  // or the status would stay Pending.
  int fetchesInFlight = 0;
  std::filesystem::path file;  // empty: nothing kept
  DurableWriter* writer = nullptr;
  KeyLimits limits{};

  // Start-up: the cache of earlier runs, unless it is over `maxBytes`.
  void Load(std::size_t maxBytes) {
    if (file.empty()) return;
    RemoveLeftoverTemporaryFiles(file);
    FileContents read = ReadRegularFile(file, maxBytes);
    if (read.status == FileStatus::Missing) return;
    if (read.status == FileStatus::TooLarge) {
      auto aside = file;
      // Moving the file away keeps its contents and lets the next Persist write a fresh one. A
      // failed rename is not fatal: the client starts without cached values either way.
      aside += ".too-large";
      std::error_code ec;
      std::filesystem::rename(file, aside, ec);
      Log::Warning("RemoteConfig: the cache " + file.string() + " is over " + std::to_string(maxBytes) +
                   " bytes; set aside as " + aside.filename().string());
      return;
    }
    // Starts as the read error; when the read succeeded, the parser gets the same string for its
    // own error text.
    std::string problem = read.problem;
    std::optional<nlohmann::json> parsed = read.ok() ? ParseBoundedJson(read.bytes, &problem) : std::nullopt;
    if (parsed && !parsed->is_object()) problem = "not a JSON object";
    if (!parsed || !parsed->is_object()) {
      Log::Warning("RemoteConfig: ignoring an unreadable cache " + file.string() + " (" + problem + ")");
      return;
    }
    nlohmann::json& root = *parsed;
    // The same limits apply as for a reply, so lowering a setting also trims what an earlier run
    // stored.
    fetched = ValuesFrom(root.value("fetched", nlohmann::json::object()), limits);
    activated = ValuesFrom(root.value("activated", nlohmann::json::object()), limits);
    // Typed reads that decline a member of the wrong type (value() would throw).
    auto member = [&](const char* key) {
      auto it = root.find(key);
      return it != root.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A missing or mistyped flag counts as false, so ActivateAsync then has nothing to do until
    // the next successful fetch.
    auto flag = root.find("fetched_since_activation");
    fetchedSinceActivation = flag != root.end() && flag->is_boolean() && flag->get<bool>();
    if (auto s = StatusFromText(member("last_fetch_status"))) info.lastFetchStatus = *s;
    info.lastFetchFailureReason = ReasonFromText(member("last_fetch_failure_reason"));
    // Without a stored time fetchTime stays unset, and the first fetch of this run is not
    // throttled.
    if (auto* t = root.contains("fetch_time_ms") ? &root["fetch_time_ms"] : nullptr; t && t->is_number_integer())
      info.fetchTime = FromUnixMs(t->get<long long>());
    if (auto* t = root.contains("throttled_end_ms") ? &root["throttled_end_ms"] : nullptr; t && t->is_number_integer())
      info.throttledEndTime = FromUnixMs(t->get<long long>());
  }

  // Called with the mutex held: the cache's text, for the writer.
  std::string CacheText() const {
    // Defaults are not stored, so the program must set them on each run. A pending status is
    // written as failure, because a fetch under way does not carry over to the next run.
    nlohmann::json root = {
        {"fetched", fetched},
        {"activated", activated},
        {"fetched_since_activation", fetchedSinceActivation},
        {"last_fetch_status", ToString(info.lastFetchStatus == LastFetchStatus::Pending ? LastFetchStatus::Failure
                                                                                        : info.lastFetchStatus)},
        {"last_fetch_failure_reason", ToString(info.lastFetchFailureReason)},
        {"throttled_end_ms", ToUnixMs(info.throttledEndTime)},
    };
    if (info.fetchTime) root["fetch_time_ms"] = ToUnixMs(*info.fetchTime);
    // With the replace handler, invalid UTF-8 in a value becomes a replacement character; the
    // default handler would throw and lose the whole write.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  }

  void Persist(std::string text) {
    if (!file.empty() && writer) writer->Replace(file, std::move(text));
  }

  // Ends one fetch: records the outcome, then ends the task (outside the lock).
  void EndFetch(const std::shared_ptr<ServiceTask>& task, LastFetchStatus status, FetchFailureReason reason,
                std::string error) {
    std::string text;
    {
      std::lock_guard lock(mutex);
      --fetchesInFlight;
      // With two fetches under way, the first to end leaves the count at 1 and the status Pending;
      // the second brings it to 0 and its own outcome is shown.
      info.lastFetchStatus = fetchesInFlight > 0 ? LastFetchStatus::Pending : status;
      info.lastFetchFailureReason = reason;
      // Taken under the same lock as the changes, so the text matches one consistent state.
      text = CacheText();
    }
    Persist(std::move(text));
    if (status == LastFetchStatus::Success)
      task->Complete();
    else
      task->Fault(std::move(error));
  }

  // Checks run from the outside in: transport, then HTTP status, then the body's shape. Each
  // failure ends the task through EndFetch and leaves `fetched`, the activation flag and fetchTime
  // alone, so a failed fetch does not start a throttling period.
  void OnAnswer(const std::shared_ptr<ServiceTask>& task, const std::string& url, const HttpResponse& response,
                ParsedReply& parsed, WallClock::TimePoint askedAt) {
    if (response.networkError) {
      EndFetch(task, LastFetchStatus::Failure, FetchFailureReason::Error, "network error: " + response.error);
      return;
    }
    if (response.status < 200 || response.status > 299) {
      EndFetch(task, LastFetchStatus::Failure, FetchFailureReason::Error,
               "HTTP status " + std::to_string(response.status));
      return;
    }
    if (!parsed.isObject) {
      std::string why = "the answer is not a JSON object of key/value pairs";
      if (!parsed.refused.empty()) {
        why += " (" + parsed.refused + ")";
        Log::Warning("RemoteConfig: the answer from " + url + " is refused: " + parsed.refused +
                     "; the values stay as they were");
      }
      EndFetch(task, LastFetchStatus::Failure, FetchFailureReason::Other, std::move(why));
      return;
    }
    if (parsed.dropped > 0)
      Log::Warning("RemoteConfig: " + std::to_string(parsed.dropped) + " keys of the answer dropped (over " +
                   std::to_string(limits.maxKeys) + " keys, or longer than " + std::to_string(limits.maxKeyLength) +
                   " characters)");
    {
      std::lock_guard lock(mutex);
      // The new reply replaces the old one whole; keys it lacks are gone after activation. The old
      // values end up in `parsed` and are freed outside the lock.
      fetched.swap(parsed.values);
      fetchedSinceActivation = true;
      // The age counts from when the fetch was asked for, not from when the answer came.
      info.fetchTime = askedAt;
    }
    EndFetch(task, LastFetchStatus::Success, FetchFailureReason::None, {});
  }

  // A fetched value stays invisible here until it is activated. The text is returned as a copy,
  // since the maps may change once the lock is released.
  std::optional<std::string> Find(std::string_view key) const {
    std::lock_guard lock(mutex);
    if (auto it = activated.find(key); it != activated.end()) return it->second;
    if (auto it = defaults.find(key); it != defaults.end()) return it->second;
    return std::nullopt;
  }
};

RemoteConfigClient::RemoteConfigClient(World& world) : world_(world), core_(std::make_shared<Core>()) {
  HttpClient::Of(world);  // made first, so they go last
  core_->writer = &DurableWriter::Of(world);
  const Settings& s = world.settings();
  url_ = ResolveUrl(s.GetString("remote_config.url"), world.configDir(), world.assets());
  defaultTimeoutSeconds_ = ServiceSetting(s, "remote_config.fetch_timeout_s", kFallbackTimeoutSeconds, 0, 1e6);
  latencySeconds_ = ServiceSetting(s, "remote_config.latency_s", kDefaultLatencySeconds, 0, 60);
  maxReplyBytes_ = std::size_t(ServiceSetting(s, "remote_config.max_reply_bytes", kDefaultMaxReplyBytes, 1, 1e9));
  maxKeys_ = std::size_t(ServiceSetting(s, "remote_config.max_keys", kDefaultMaxKeys, 0, 1e7));
  maxKeyLength_ = std::size_t(ServiceSetting(s, "remote_config.max_key_length", kDefaultMaxKeyLength, 1, 1e6));
  core_->limits = {maxKeys_, maxKeyLength_};
  // Seconds in the settings become milliseconds here: 30 s gives 30000.
  core_->settings.fetchTimeoutMs = std::uint64_t(defaultTimeoutSeconds_ * 1000);
  core_->settings.minimumFetchIntervalMs =
      std::uint64_t(ServiceSetting(s, "remote_config.minimum_fetch_interval_s", 0, 0, 1e9) * 1000);
  // With no data directory the path stays empty, and Load and Persist then do nothing.
  if (!world.dataDir().empty()) core_->file = world.dataDir() / kCacheFile;
  // The cache holds two copies of a reply (fetched and activated), escaped.
  core_->Load(4 * maxReplyBytes_ + 4096);
}

RemoteConfigClient::~RemoteConfigClient() = default;

RemoteConfigClient& RemoteConfigClient::Of(World& world) {
  if (auto* client = world.Get<RemoteConfigClient>()) return *client;
  return world.Emplace<RemoteConfigClient>(world);
}

// Replaces the whole set of defaults instead of adding to it; when a key is repeated, the last
// value wins. The texts are made before the lock to keep it short.
void RemoteConfigClient::SetDefaults(const std::vector<std::pair<std::string, RemoteConfigValue>>& defaults) {
  Values values;
  for (auto& [key, value] : defaults) values[key] = ToText(value);
  std::lock_guard lock(core_->mutex);
  core_->defaults = std::move(values);
}

RemoteConfigSettings RemoteConfigClient::settings() const {
  std::lock_guard lock(core_->mutex);
  return core_->settings;
}

// The settings apply at once, and only the task's completion waits for the latency. A fetch
// started right after this call already uses them, while one under way keeps its timeout.
std::shared_ptr<ServiceTask> RemoteConfigClient::SetSettingsAsync(RemoteConfigSettings settings) {
  auto task = ServiceTask::Create();
  {
    std::lock_guard lock(core_->mutex);
    core_->settings = settings;
  }
  world_.mainThread().BeginOperation(latencySeconds_)->Complete([task] { task->Complete(); });
  return task;
}

std::shared_ptr<ServiceTask> RemoteConfigClient::FetchAsync() {
  // settings() has released the mutex before the other overload takes it; the mutex is not
  // recursive, so holding it across the call would deadlock.
  return FetchAsync(milliseconds(settings().minimumFetchIntervalMs));
}

std::shared_ptr<ServiceTask> RemoteConfigClient::FetchAsync(milliseconds cacheAge) {
  auto task = ServiceTask::Create();
  std::shared_ptr<Core> core = core_;
  WallClock::TimePoint now = WallClock::Of(world_).Now();
  double timeoutSeconds;
  {
    std::lock_guard lock(core->mutex);
    auto& info = core->info;
    // An age of zero or less turns throttling off. With a fetch asked for at 12:00:00 and an age
    // of 60 s, a call at 12:00:45 fails as throttled and throttledEndTime is 12:01:00. fetchTime
    // comes back from the cache, so this also holds across restarts.
    if (cacheAge.count() > 0 && info.fetchTime && now - *info.fetchTime < cacheAge) {
      info.throttledEndTime = *info.fetchTime + cacheAge;
      // Balances the decrement in EndFetch, which throttled calls pass through as well.
      ++core->fetchesInFlight;
      std::weak_ptr<Core> weak = core;
      world_.mainThread().BeginOperation(latencySeconds_)->Complete([weak, task] {
        if (auto c = weak.lock())
          c->EndFetch(task, LastFetchStatus::Failure, FetchFailureReason::Throttled, "fetch throttled");
      });
      return task;
    }
    ++core->fetchesInFlight;
    info.lastFetchStatus = LastFetchStatus::Pending;
    std::uint64_t ms = core->settings.fetchTimeoutMs;
    // A timeout of 0 in the settings means the configured default, not an immediate timeout.
    timeoutSeconds = ms > 0 ? double(ms) / 1000.0 : defaultTimeoutSeconds_;
  }
  HttpRequestOptions request;
  request.url = url_;
  request.timeoutSeconds = timeoutSeconds;
  request.latencySeconds = latencySeconds_;
  request.maxReplyBytes = maxReplyBytes_;
  // Shared by the two callbacks below: the first fills it on the transfer thread, the second hands
  // it to OnAnswer.
  auto parsed = std::make_shared<ParsedReply>();
  // Copied so that the parse on the transfer thread need not touch the Core.
  KeyLimits limits = core->limits;
  auto sent = HttpClient::Of(world_).Send(std::move(request), [parsed, limits](const HttpResponse& response) {
    // Off the main thread: the parse of a reply of up to the size cap.
    if (response.networkError || response.status < 200 || response.status > 299) return;
    auto root = ParseBoundedJson(response.body, &parsed->refused);
    if (!root || !root->is_object()) return;
    parsed->isObject = true;
    parsed->values = KeptValues(
        *root, limits,
        [](const nlohmann::json& v) -> std::optional<std::string> {
          // A null counts as an absent key, so after activation the default shows through.
          if (v.is_null()) return std::nullopt;
          return ToText(v);
        },
        &parsed->dropped);
  });
  std::weak_ptr<Core> weak = core;
  // The callback holds the request weakly: an abandoned request must not keep itself.
  sent->OnCompleted([weak, task, weakSent = std::weak_ptr<HttpRequest>(sent), parsed, now] {
    auto c = weak.lock();
    auto request = weakSent.lock();
    if (c && request) c->OnAnswer(task, request->url(), request->response(), *parsed, now);
  });
  return task;
}

std::shared_ptr<ServiceTask> RemoteConfigClient::ActivateAsync() {
  std::string text;
  {
    std::lock_guard lock(core_->mutex);
    // Without a new reply nothing changes and `text` stays empty, which skips the write below.
    // CacheText always ends in a newline, so real cache text is never empty.
    if (core_->fetchedSinceActivation) {
      // Copied, not moved: the cache keeps both sets.
      core_->activated = core_->fetched;
      core_->fetchedSinceActivation = false;
      text = core_->CacheText();
    }
  }
  if (!text.empty()) core_->Persist(std::move(text));
  return ServiceTask::Completed();
}

// No value means the key is missing or its text is not a boolean. An activated text that cannot be
// read does not fall back to the default.
std::optional<bool> RemoteConfigClient::GetBoolean(std::string_view key) const {
  auto text = core_->Find(key);
  return text ? ParseBoolean(*text) : std::nullopt;
}

// Follows the same rule as GetBoolean: unreadable activated text gives no value, even if the
// default would parse.
std::optional<long long> RemoteConfigClient::GetLong(std::string_view key) const {
  auto text = core_->Find(key);
  return text ? ParseLong(*text) : std::nullopt;
}

std::optional<std::string> RemoteConfigClient::GetString(std::string_view key) const { return core_->Find(key); }

RemoteConfigInfo RemoteConfigClient::info() const {
  std::lock_guard lock(core_->mutex);
  return core_->info;
}

// Turns a configured file path into a file URL. With the configuration folder "/a/config/", the
// setting "data/my file.json" is tried as "/a/data/my file.json" and, if it exists, its space is
// written as "%20".
std::string RemoteConfigClient::ResolveUrl(const std::string& configured, const std::filesystem::path& configDir,
                                           const Assets& assets) {
  // An empty setting or one that already has a scheme passes through unchanged.
  if (configured.empty() || configured.find("://") != std::string::npos) return configured;
  std::filesystem::path path(configured);
  std::error_code ec;
  if (path.is_relative()) {
    std::filesystem::path found;
    std::vector<std::filesystem::path> roots;
    // The folder above the configuration comes first, then those above the asset roots; the first
    // existing candidate wins.
    if (!configDir.empty()) roots.push_back(FolderAbove(configDir));
    for (auto& root : assets.roots()) roots.push_back(FolderAbove(root));
    for (auto& root : roots) {
      auto candidate = root / path;
      if (std::filesystem::exists(candidate, ec)) {
        found = candidate;
        break;
      }
    }
    // When no root has the file, the path is taken from the working directory. Nothing is reported
    // here, so a missing file shows only when it is fetched.
    path = found.empty() ? std::filesystem::absolute(path, ec) : found;
  }
  std::string url = "file://";
  for (char c : path.lexically_normal().string()) {
    switch (c) {
      case ' ': url += "%20"; break;
      case '#': url += "%23"; break;
      // The percent sign must be escaped too, or a file name that really contains "%20" would be
      // read as having a space.
      case '%': url += "%25"; break;
      case '?': url += "%3F"; break;
      default: url += c;
    }
  }
  return url;
}

}  // namespace engine
