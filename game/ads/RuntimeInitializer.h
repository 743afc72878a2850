// Start-up hook of the advertising services: makes the persistent ad client
// object before the first scene loads.
#pragma once

namespace Kavuri::Helper::Ads {

class RuntimeInitializer {
public:
  static void InitializeBeforeSceneLoad();
  static void InitializeAfterSceneLoad();
};

}  // namespace Kavuri::Helper::Ads
