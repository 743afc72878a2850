// FirebaseRemoteConfigVariables: defaults, the two fetch paths, the fetch's
// continuation (log, activate, dump) and the hand-over of the end callback to
// the main thread.
#include "game/services/FirebaseRemoteConfigVariables.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/core/World.h"
#include "engine/net/WallClock.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "game/platform/TestMode.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace Kavuri::Helper::Firebase {
namespace {

// Spells booleans as words for the dump, where std::to_string would print 1 or 0.
const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The platform's default date and time text, in local time.
std::string DefaultDateTimeText(engine::WallClock::TimePoint time) {
  // The field order is month, day, year. A std::tm counts months from 0 and years from 1900, hence
  // the + 1 and + 1900: tm_mon 0 with tm_mday 5 prints as "01/05/".
  std::tm f = engine::LocalFields(time);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", f.tm_mon + 1, f.tm_mday, f.tm_year + 1900,
                f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

}  // namespace

// Held by shared_ptr from the component and from each pending continuation, so it outlives the
// component and can still be asked after the component is gone. The mutex makes OnDestroy and a
// running FetchComplete exclude each other.
struct FirebaseRemoteConfigVariables::Guard {
  std::mutex mutex;
  // Goes from true to false once, in OnDestroy, and is not set back.
  bool alive = true;
};

// Takes the test mode at construction, so a later change of gameTestMode does not alter which path
// Fetch takes. The guard is also made here, before Awake, because OnDestroy dereferences it even
// for a duplicate that Awake turned away.
FirebaseRemoteConfigVariables::FirebaseRemoteConfigVariables()
    : isDebugBuild(Kavuri::Pondra::gameTestMode.Get()),  // the world being built
      KEY_Banner_on("Banner_on"),
      KEY_Banner_adaptive("Banner_adaptive"),
      KEY_Banner_useTestId("Banner_useTestId"),
      KEY_Interstitial_on("Interstitial_on"),
      KEY_Interstitial_startCount("Interstitial_startCount"),
      KEY_Interstitial_retryInterval("Interstitial_retryInterval"),
      KEY_Interstitial_useTestId("Interstitial_useTestId"),
      KEY_ReviewRequest_on("ReviewRequest_on"),
      KEY_ReviewRequest_iosUseApi("ReviewRequest_iosUseApi"),
      KEY_ReviewRequest_retryInterval("ReviewRequest_retryInterval"),
      KEY_ReviewRequest_startCount("ReviewRequest_startCount"),
      KEY_ReviewRequest_endCount("ReviewRequest_endCount"),
      KEY_CommonDialog_contents("CommonDialog_contents"),
      KEY_TrackingPermissionDialog_on("TrackingPermissionDialog_on"),
      KEY_TrackingPermissionDialog_type("TrackingPermissionDialog_type"),
      KEY_TrackingPermissionDialog_startCount("TrackingPermissionDialog_startCount"),
      DEFAULT_CommonDialog_contents("{\"isDisplay\": false}"),
      guard_(std::make_shared<Guard>()) {}

// Keeps one instance per world: the first to arrive registers itself, and a later one destroys its
// own object and returns before it gets a client. Without a client the typed properties of such a
// duplicate answer with their defaults.
void FirebaseRemoteConfigVariables::Awake() {
  auto& registered = _instance.In(world());
  if (registered && registered.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  registered = this;
  // Set here and used by Fetch and FetchComplete, so Awake must have run before anyone calls
  // Fetch.
  mainContext = &world().mainThread();
  world().DontDestroyOnLoad(gameObject());
  // Has to precede SetDefaults, which uses the client without a null check.
  client_ = &engine::RemoteConfigClient::Of(world());
  SetDefaults();
}

// Waits for the mutex, so a FetchComplete already running on another thread finishes before the
// component goes. A continuation that starts later finds alive false and does nothing.
void FirebaseRemoteConfigVariables::OnDestroy() {
  std::lock_guard lock(guard_->mutex);
  guard_->alive = false;
}

// ---------------------------------------------------------------- properties

bool FirebaseRemoteConfigVariables::ReadBool(const std::string& key, bool fallback) const {
  // No client yet (before Awake, or in a rejected duplicate) means the default; so does a key for
  // which the client has no boolean.
  if (!client_) return fallback;
  return client_->GetBoolean(key).value_or(fallback);
}

// Both limits are inclusive, and a value outside them is replaced by the default, not clamped to
// the nearer limit. With the range 0 to 1,000,000 and the default 3, a remote 1,000,000 is
// returned as it is, while 1,000,001 and -1 both give 3.
std::int64_t FirebaseRemoteConfigVariables::ReadLong(const std::string& key, std::int64_t fallback, std::int64_t min,
                                                     std::int64_t max) const {
  if (!client_) return fallback;
  auto value = client_->GetLong(key);
  if (!value) return fallback;
  if (*value >= min && *value <= max) return *value;
  // insert reports true only for a key not yet in the set, so a property read over and over warns
  // once. Later bad values of the same key stay silent, even if they differ from the first.
  if (reportedOutOfRange_.insert(key).second)
    engine::Log::Warning("remote config: " + key + " = " + std::to_string(*value) + " is outside " + std::to_string(min) +
                         " to " + std::to_string(max) + "; using the default " + std::to_string(fallback));
  return fallback;
}

// Each property pairs its key with the default of the same name. SetDefaults registers the same
// pairs with the client, so a new setting needs its key, its default, a property, an entry there
// and a line in the dump.
bool FirebaseRemoteConfigVariables::Banner_on() const { return ReadBool(KEY_Banner_on, DEFAULT_Banner_on); }
bool FirebaseRemoteConfigVariables::Banner_adaptive() const {
  return ReadBool(KEY_Banner_adaptive, DEFAULT_Banner_adaptive);
}
bool FirebaseRemoteConfigVariables::Banner_useTestId() const {
  return ReadBool(KEY_Banner_useTestId, DEFAULT_Banner_useTestId);
}
bool FirebaseRemoteConfigVariables::Interstitial_on() const {
  return ReadBool(KEY_Interstitial_on, DEFAULT_Interstitial_on);
}
// Zero is inside the range and reaches the caller as 0, so a caller cannot count on a positive
// number.
std::int64_t FirebaseRemoteConfigVariables::Interstitial_startCount() const {
  return ReadLong(KEY_Interstitial_startCount, DEFAULT_Interstitial_startCount, 0, kMaxCount);
}
// In seconds, at most 366 * 24 * 3600 = 31,622,400.
std::int64_t FirebaseRemoteConfigVariables::Interstitial_retryInterval() const {
  return ReadLong(KEY_Interstitial_retryInterval, DEFAULT_Interstitial_retryInterval, 0, kMaxSeconds);
}
bool FirebaseRemoteConfigVariables::Interstitial_useTestId() const {
  return ReadBool(KEY_Interstitial_useTestId, DEFAULT_Interstitial_useTestId);
}
bool FirebaseRemoteConfigVariables::ReviewRequest_on() const {
  return ReadBool(KEY_ReviewRequest_on, DEFAULT_ReviewRequest_on);
}
bool FirebaseRemoteConfigVariables::ReviewRequest_iosUseApi() const {
  return ReadBool(KEY_ReviewRequest_iosUseApi, DEFAULT_ReviewRequest_iosUseApi);
}
// In minutes, unlike the interstitial interval: the default 2880 is 48 hours, and the limit is 366
// * 24 * 60 = 527,040.
std::int64_t FirebaseRemoteConfigVariables::ReviewRequest_retryInterval() const {
  return ReadLong(KEY_ReviewRequest_retryInterval, DEFAULT_ReviewRequest_retryInterval, 0, kMaxMinutes);
}
std::int64_t FirebaseRemoteConfigVariables::ReviewRequest_startCount() const {
  return ReadLong(KEY_ReviewRequest_startCount, DEFAULT_ReviewRequest_startCount, 0, kMaxCount);
}
std::int64_t FirebaseRemoteConfigVariables::ReviewRequest_endCount() const {
  return ReadLong(KEY_ReviewRequest_endCount, DEFAULT_ReviewRequest_endCount, 0, kMaxCount);
}
// Returns the text as the client holds it, neither parsed nor checked. The default is a JSON
// object whose isDisplay is false.
std::string FirebaseRemoteConfigVariables::CommonDialog_contents() const {
  if (!client_) return DEFAULT_CommonDialog_contents;
  return client_->GetString(KEY_CommonDialog_contents).value_or(DEFAULT_CommonDialog_contents);
}
bool FirebaseRemoteConfigVariables::TrackingPermissionDialog_on() const {
  return ReadBool(KEY_TrackingPermissionDialog_on, DEFAULT_TrackingPermissionDialog_on);
}
// Only the general count limit applies here, so a caller can receive a type number it does not
// know.
std::int64_t FirebaseRemoteConfigVariables::TrackingPermissionDialog_type() const {
  return ReadLong(KEY_TrackingPermissionDialog_type, DEFAULT_TrackingPermissionDialog_type, 0, kMaxCount);
}
std::int64_t FirebaseRemoteConfigVariables::TrackingPermissionDialog_startCount() const {
  return ReadLong(KEY_TrackingPermissionDialog_startCount, DEFAULT_TrackingPermissionDialog_startCount, 0, kMaxCount);
}

// ---------------------------------------------------------------- defaults and fetch

void FirebaseRemoteConfigVariables::SetDefaults() {
  using V = engine::RemoteConfigValue;
  using L = long long;
  // The whole numbers are cast to long long because std::int64_t is plain long on some 64-bit
  // platforms; the cast gives the value wrapper the same type everywhere.
  client_->SetDefaults({
      {KEY_Banner_on, V(DEFAULT_Banner_on)},
      {KEY_Banner_adaptive, V(DEFAULT_Banner_adaptive)},
      {KEY_Banner_useTestId, V(DEFAULT_Banner_useTestId)},
      {KEY_Interstitial_on, V(DEFAULT_Interstitial_on)},
      {KEY_Interstitial_startCount, V(L(DEFAULT_Interstitial_startCount))},
      {KEY_Interstitial_retryInterval, V(L(DEFAULT_Interstitial_retryInterval))},
      {KEY_Interstitial_useTestId, V(DEFAULT_Interstitial_useTestId)},
      {KEY_ReviewRequest_on, V(DEFAULT_ReviewRequest_on)},
      {KEY_ReviewRequest_iosUseApi, V(DEFAULT_ReviewRequest_iosUseApi)},
      {KEY_ReviewRequest_retryInterval, V(L(DEFAULT_ReviewRequest_retryInterval))},
      {KEY_ReviewRequest_startCount, V(L(DEFAULT_ReviewRequest_startCount))},
      {KEY_ReviewRequest_endCount, V(L(DEFAULT_ReviewRequest_endCount))},
      {KEY_CommonDialog_contents, V(DEFAULT_CommonDialog_contents)},
      {KEY_TrackingPermissionDialog_on, V(DEFAULT_TrackingPermissionDialog_on)},
      {KEY_TrackingPermissionDialog_type, V(L(DEFAULT_TrackingPermissionDialog_type))},
      {KEY_TrackingPermissionDialog_startCount, V(L(DEFAULT_TrackingPermissionDialog_startCount))},
  });
}

// Stores the callback in the single FetchEnd slot, so a second call replaces the callback of a
// fetch still under way. Both paths end in the same continuation, and the test-mode path first
// changes the client's settings.
void FirebaseRemoteConfigVariables::Fetch(std::function<void()> endCallBack) {
  FetchEnd = std::move(endCallBack);
  if (!isDebugBuild) {
    client_->FetchAsync()->ContinueWith(FetchCompleteContinuation());
    return;
  }
  engine::Log::Info("FirebaseRemoteConfig: debug mode version check");
  engine::RemoteConfigSettings settings = client_->settings();
  settings.fetchTimeoutMs = 0;
  // The fetch starts from the continuation of the settings change, so it cannot overtake that
  // change. The outcome of the settings task is not looked at: the fetch follows even if that task
  // failed.
  client_->SetSettingsAsync(settings)->ContinueWithOnMainThread(
      *mainContext, [guard = guard_, self = this](const engine::ServiceTask&) {
        // The component may have been destroyed while the settings were being applied. The
        // captured guard is still valid then, so it is asked before self is touched.
        if (!guard->alive) return;
        self->client_->FetchAsync(std::chrono::milliseconds(0))->ContinueWith(self->FetchCompleteContinuation());
      });
}

// Captures the guard by shared ownership and the component as a bare pointer, which may be used
// only while alive is true. The lock is held for the whole of FetchComplete, so the component
// cannot finish OnDestroy in the middle of it.
engine::ServiceTask::Continuation FirebaseRemoteConfigVariables::FetchCompleteContinuation() {
  return [guard = guard_, self = this](const engine::ServiceTask& task) {
    std::lock_guard lock(guard->mutex);
    if (guard->alive) self->FetchComplete(task);
  };
}

// Runs with the guard's mutex held, possibly off the main thread. Whatever the outcome of the
// fetch, it goes on to the dump and posts the end callback, so that callback means the fetch has
// ended, not that it succeeded.
void FirebaseRemoteConfigVariables::FetchComplete(const engine::ServiceTask& fetchTask) {
  using engine::Log;
  // Canceled and faulted are asked first, so the success line is logged only when neither holds.
  if (fetchTask.IsCanceled())
    Log::Info("FirebaseRemoteConfig: Fetch canceled.");
  else if (fetchTask.IsFaulted())
    Log::Info("FirebaseRemoteConfig: Fetch encountered an error.");
  else if (fetchTask.IsCompleted())
    Log::Info("FirebaseRemoteConfig: Fetch completed successfully!");

  // The client's own status, not the task's, decides whether values are activated.
  engine::RemoteConfigInfo info = client_->info();
  switch (info.lastFetchStatus) {
    case engine::LastFetchStatus::Pending:
      Log::Info("FirebaseRemoteConfig: Latest Fetch call still pending.");
      break;
    case engine::LastFetchStatus::Failure:
      // The end time is logged only for throttling; a failure reason other than these two adds no
      // line.
      if (info.lastFetchFailureReason == engine::FetchFailureReason::Throttled)
        Log::Info("FirebaseRemoteConfig: Fetch throttled until " + DefaultDateTimeText(info.throttledEndTime));
      else if (info.lastFetchFailureReason == engine::FetchFailureReason::Error)
        Log::Info("FirebaseRemoteConfig: Fetch failed for unknown reason");
      break;
    case engine::LastFetchStatus::Success:
      Log::Info("FirebaseRemoteConfig: Remote data loaded and ready.");
      client_->ActivateAsync();
      break;
  }

  // Collected in one string and logged as one entry, so lines of other threads cannot fall between
  // the settings.
  std::string dump = "FirebaseRemoteConfigVariables...\n";
  auto line = [&dump](const std::string& key, const std::string& value) { dump += key + ": " + value + "\n"; };
  // The values come through the typed properties, so the dump shows what the game would read: a
  // count outside its range appears as its default, not as the remote number.
  line(KEY_Banner_on, TrueFalse(Banner_on()));
  line(KEY_Banner_adaptive, TrueFalse(Banner_adaptive()));
  line(KEY_Banner_useTestId, TrueFalse(Banner_useTestId()));
  line(KEY_Interstitial_on, TrueFalse(Interstitial_on()));
  line(KEY_Interstitial_startCount, std::to_string(Interstitial_startCount()));
  line(KEY_Interstitial_retryInterval, std::to_string(Interstitial_retryInterval()));
  line(KEY_Interstitial_useTestId, TrueFalse(Interstitial_useTestId()));
  line(KEY_ReviewRequest_on, TrueFalse(ReviewRequest_on()));
  line(KEY_ReviewRequest_iosUseApi, TrueFalse(ReviewRequest_iosUseApi()));
  line(KEY_ReviewRequest_retryInterval, std::to_string(ReviewRequest_retryInterval()));
  line(KEY_ReviewRequest_startCount, std::to_string(ReviewRequest_startCount()));
  line(KEY_ReviewRequest_endCount, std::to_string(ReviewRequest_endCount()));
  line(KEY_CommonDialog_contents, CommonDialog_contents());
  line(KEY_TrackingPermissionDialog_on, TrueFalse(TrackingPermissionDialog_on()));
  line(KEY_TrackingPermissionDialog_type, std::to_string(TrackingPermissionDialog_type()));
  line(KEY_TrackingPermissionDialog_startCount, std::to_string(TrackingPermissionDialog_startCount()));
  Log::Info(dump);

  // Posted instead of called, because this function still holds the guard's mutex and may be on a
  // worker thread: a callback that destroyed the component from here would make OnDestroy lock the
  // same mutex again. FetchEnd is read when the posted call runs, and an empty one is skipped.
  mainContext->Post([guard = guard_, self = this] {
    if (guard->alive && self->FetchEnd) self->FetchEnd();
  });
}

}  // namespace Kavuri::Helper::Firebase
