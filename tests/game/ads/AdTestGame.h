// A launched game whose ad network and remote configuration a test sets
// before launch: the network's options (fill, QA mode, timings) and the
// remote switches, written to a local configuration file.
#pragma once
#include "engine/sdk/AdNetwork.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "tests/support/GameWorld.h"

#include <fstream>
#include <string>
#include <vector>

namespace ads_test {

struct AdGameOptions {
  std::string device = "android-phone";
  std::string language = "Japanese";
  nlohmann::json remote = nlohmann::json::object();   // remote configuration values
  nlohmann::json network = nlohmann::json::object();  // "ads.network" settings
  int storedOpportunities = -1;                       // "prefKeyHowManyCallInterstitial"; -1: none
};

class AdGame {
public:
  explicit AdGame(AdGameOptions o = {})
      : game_([&] {
          testing_support::GameWorldOptions g;
          g.world.device = o.device;
          g.world.language = o.language;
          g.launch = false;
          return g;
        }()) {
    auto file = game_.dataDir() / "remote_test.json";
    std::ofstream(file) << o.remote.dump();
    game_->settings().Set("remote_config.url", "file://" + file.string());
    game_->settings().Set("ads.network.fill", 1);
    for (auto& [k, v] : o.network.items()) game_->settings().Set("ads.network." + k, v);
    if (o.storedOpportunities >= 0) game_->prefs().SetInt("prefKeyHowManyCallInterstitial", o.storedOpportunities);
    game_.Launch();
    WaitForFetchEnd();
  }

  // The remote configuration's fetch ends on a worker thread in real time;
  // until it has, the switches read their defaults and no banner is asked for.
  bool WaitForFetchEnd() { return WaitForFetchEnd(game_); }
  static bool WaitForFetchEnd(testing_support::GameWorld& game) {
    return game.StepUntil([&] { return game.log().Contains("FirebaseRemoteConfigVariables..."); }, 600);
  }

  testing_support::GameWorld& game() { return game_; }
  engine::World& world() { return game_.world(); }
  Kavuri::Helper::Ads::GoogleMobileAdsClient* client() {
    auto* obj = world().Find("GoogleMobileAdsClient");
    return obj ? obj->GetComponent<Kavuri::Helper::Ads::GoogleMobileAdsClient>() : nullptr;
  }
  Kavuri::Helper::Ads::GoogleMobileAdsManager* manager() {
    auto* obj = world().Find("GoogleMobileAdsManager");
    return obj ? obj->GetComponent<Kavuri::Helper::Ads::GoogleMobileAdsManager>() : nullptr;
  }
  engine::AdNetwork& network() { return engine::AdNetwork::Of(world()); }

  // Real seconds of the "ad" trace lines with this op and format.
  std::vector<double> TimesOf(std::string_view op, std::string_view format = "interstitial") const {
    std::vector<double> out;
    for (auto& l : game_.trace())
      if (l.value("ev", "") == "ad" && l.value("op", "") == op && l.value("format", "") == format)
        out.push_back(l["rt"].get<double>());
    return out;
  }
  std::vector<double> SoundTimes(std::string_view op) const {
    std::vector<double> out;
    for (auto& l : game_.trace())
      if (l.value("ev", "") == "sound" && l.value("op", "") == op) out.push_back(l["rt"].get<double>());
    return out;
  }
  // Steps until an interstitial is loaded and waiting.
  bool WaitForLoadedInterstitial(double seconds = 10) {
    return game_.StepUntil([&] { return manager() && manager()->IsReadyInterstitial(); }, seconds);
  }

private:
  testing_support::GameWorld game_;
};

}  // namespace ads_test
