// The built-in player with the ads on: ten minutes of play in which every
// scene change from the third on shows an interstitial, the player gets past
// each one (pressing its close button, as in the window, or letting it close
// by itself, as headless), and the music is silent exactly while an ad is up.
#include "app/Autoplay.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct AdRun {
  int shows = 0, opened = 0, closed = 0, closePresses = 0;
  bool openingAtEnd = false;  // the last ad was shown in the run's last second and has not opened yet
  std::ostringstream problems;  // one line each
};

// Plays `seconds` with the default settings, the network filling every request.
AdRun Play(bool closesAds, double seconds) {
  testing_support::GameWorldOptions o;
  o.launch = false;
  testing_support::GameWorld game(o);
  game->settings().Set("ads.network.fill", 1);
  game->settings().Set("ads.network.headless_close_after_s", 20);
  game.Launch();
  pondra_app::Autoplay player;
  player.closesAds = closesAds;
  for (int frame = 0; frame < int(seconds * 60); ++frame) {
    player.Tick(game.world());
    game.world().Step(1.0 / 60.0);
  }
  AdRun run;
  bool muted = false, adUp = false;
  double openedAt = 0, closedAt = 0, shownAt = 0;
  for (auto& l : game.trace()) {
    std::string ev = l.value("ev", ""), op = l.value("op", "");
    if (ev == "pointer" && op == "down" && l["target"] == "AdCloseButton") ++run.closePresses;
    if (ev == "sound" && op == "bgm_mute") muted = true;
    if (ev == "sound" && op == "bgm_unmute") {
      if (adUp) run.problems << "the music came back while the ad was up" << "\n";
      muted = false;
    }
    if (ev != "ad") continue;
    if (op == "request" && (l["child_directed"] != true || l["max_rating"] != "G")) {
      run.problems << "a request without the children's configuration: " << l << "\n";
    }
    if (l.value("format", "") != "interstitial") continue;
    // The music goes quiet when the ad is shown, a few frames before it opens.
    if (op == "show") ++run.shows, adUp = true, shownAt = l["rt"];
    if (op == "opened") {
      ++run.opened;
      adUp = true;
      openedAt = l["rt"];
      if (!muted) run.problems << "an ad opened over the music" << "\n";
    }
    if (op == "closed") {
      ++run.closed;
      adUp = false;
      closedAt = l["rt"];
      if (l["rt"].get<double>() - openedAt > 19 && closesAds) run.problems << "the player left the ad up" << "\n";
    }
  }
  run.openingAtEnd = run.shows > run.opened && seconds - shownAt < 1;
  // The music comes back 1 s after the close; an ad may still be up at the end.
  if (muted && !adUp && seconds - closedAt > 1.1) run.problems << "the music stayed muted at the end" << "\n";
  return run;
}

TEST(AutoplayAdsTest, TenMinutesOfPlayShowInterstitialsFromTheThirdSceneChangeOn) {
  for (bool closesAds : {true, false}) {
    AdRun run = Play(closesAds, 600);
    EXPECT_GE(run.shows, 5) << "ads every retry interval (50 s) or so";
    EXPECT_EQ(run.opened + int(run.openingAtEnd), run.shows);
    EXPECT_GE(run.closed, run.opened - 1) << "every ad but one still up at the end closes";
    EXPECT_EQ(run.closePresses > 0, closesAds) << "the close button is pressed only when the player closes ads";
    EXPECT_EQ(run.problems.str(), "") << (closesAds ? "window" : "headless");
  }
}

}  // namespace
