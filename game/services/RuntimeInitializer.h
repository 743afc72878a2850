// Start-up hooks of the remote configuration and analytics services, and of
// the access log: make their persistent objects before the first scene loads.
#pragma once

namespace Kavuri::Helper::Firebase {

class RuntimeInitializer {
public:
  static void InitializeBeforeSceneLoad();
  static void InitializeAfterSceneLoad();
};

}  // namespace Kavuri::Helper::Firebase

namespace Kavuri::Helper::KavuriAccessLogger {

class RuntimeInitializer {
public:
  static void InitializeBeforeSceneLoad();
};

}  // namespace Kavuri::Helper::KavuriAccessLogger
