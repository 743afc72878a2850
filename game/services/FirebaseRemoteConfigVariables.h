// Every remotely configured switch, count, interval and text of the game:
// registers their defaults with the remote-configuration client, fetches the
// maker's values once per run and reads each through a typed property that
// falls back to its default whenever the client cannot answer.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/WorldLocal.h"
#include "engine/sdk/ServiceTask.h"

#include <cstdint>
#include <set>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class MainThreadContext;
class RemoteConfigClient;
}  // namespace engine

namespace Kavuri::Helper::Firebase {

// The game's remote configuration, on the persistent object "FirebaseRemoteConfigVariables".
class FirebaseRemoteConfigVariables : public engine::Component {
public:
  FirebaseRemoteConfigVariables();

  // The current world's single live instance, or nothing before the
  // start-up hook made it.
  static FirebaseRemoteConfigVariables* Instance() { return _instance.Get().get(); }

  engine::MainThreadContext* mainContext = nullptr;
  bool isDebugBuild = false;

  std::string KEY_Banner_on;
  std::string KEY_Banner_adaptive;
  std::string KEY_Banner_useTestId;
  std::string KEY_Interstitial_on;
  std::string KEY_Interstitial_startCount;
  std::string KEY_Interstitial_retryInterval;
  std::string KEY_Interstitial_useTestId;
  std::string KEY_ReviewRequest_on;
  std::string KEY_ReviewRequest_iosUseApi;
  std::string KEY_ReviewRequest_retryInterval;
  std::string KEY_ReviewRequest_startCount;
  std::string KEY_ReviewRequest_endCount;
  std::string KEY_CommonDialog_contents;
  std::string KEY_TrackingPermissionDialog_on;
  std::string KEY_TrackingPermissionDialog_type;
  std::string KEY_TrackingPermissionDialog_startCount;

  static constexpr bool DEFAULT_Banner_on = true;
  static constexpr bool DEFAULT_Banner_adaptive = false;
  static constexpr bool DEFAULT_Banner_useTestId = false;
  static constexpr bool DEFAULT_Interstitial_on = true;
  static constexpr std::int64_t DEFAULT_Interstitial_startCount = 3;
  static constexpr std::int64_t DEFAULT_Interstitial_retryInterval = 50;     // seconds
  static constexpr bool DEFAULT_Interstitial_useTestId = false;
  static constexpr bool DEFAULT_ReviewRequest_on = true;
  static constexpr bool DEFAULT_ReviewRequest_iosUseApi = true;
  static constexpr std::int64_t DEFAULT_ReviewRequest_retryInterval = 2880;  // minutes
  static constexpr std::int64_t DEFAULT_ReviewRequest_startCount = 3;
  static constexpr std::int64_t DEFAULT_ReviewRequest_endCount = 3;
  std::string DEFAULT_CommonDialog_contents;
  static constexpr bool DEFAULT_TrackingPermissionDialog_on = false;
  static constexpr std::int64_t DEFAULT_TrackingPermissionDialog_type = 0;
  static constexpr std::int64_t DEFAULT_TrackingPermissionDialog_startCount = 2;

  // The end callback of the fetch; may be empty.
  std::function<void()> FetchEnd;

  // Current values, read from the client at every access.
  bool Banner_on() const;
  bool Banner_adaptive() const;
  bool Banner_useTestId() const;
  bool Interstitial_on() const;
  std::int64_t Interstitial_startCount() const;
  std::int64_t Interstitial_retryInterval() const;
  bool Interstitial_useTestId() const;
  bool ReviewRequest_on() const;
  bool ReviewRequest_iosUseApi() const;
  std::int64_t ReviewRequest_retryInterval() const;
  std::int64_t ReviewRequest_startCount() const;
  std::int64_t ReviewRequest_endCount() const;
  std::string CommonDialog_contents() const;
  bool TrackingPermissionDialog_on() const;
  std::int64_t TrackingPermissionDialog_type() const;
  std::int64_t TrackingPermissionDialog_startCount() const;

  void SetDefaults();
  void Fetch(std::function<void()> endCallBack);

  void Awake() override;
  void OnDestroy() override;

private:
  // Lets a fetch continuation on the worker thread know whether this
  // component still exists, and keeps it from going while one runs.
  struct Guard;

  void FetchComplete(const engine::ServiceTask& fetchTask);
  // The fetch's continuation, run on whatever thread ends the fetch.
  engine::ServiceTask::Continuation FetchCompleteContinuation();
  bool ReadBool(const std::string& key, bool fallback) const;
  // A count or interval in [min, max]; outside it, the default (said once a key).
  std::int64_t ReadLong(const std::string& key, std::int64_t fallback, std::int64_t min, std::int64_t max) const;
  // Counts and intervals beyond these are no one's intent: a year of seconds
  // or minutes, a million plays.
  static constexpr std::int64_t kMaxCount = 1'000'000;
  static constexpr std::int64_t kMaxSeconds = 366LL * 24 * 3600;
  static constexpr std::int64_t kMaxMinutes = 366LL * 24 * 60;

  static inline engine::WorldLocal<engine::Ref<FirebaseRemoteConfigVariables>> _instance;
  engine::RemoteConfigClient* client_ = nullptr;
  std::shared_ptr<Guard> guard_;
  mutable std::set<std::string> reportedOutOfRange_;
};

}  // namespace Kavuri::Helper::Firebase
