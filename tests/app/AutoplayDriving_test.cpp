// Ten minutes of the built-in player: every visit to the driving scene has
// taps, swipes and holds on the cars, crashes, horns and camera changes, and
// ends back at the title through the confirm dialog.
#include "app/Autoplay.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Plays 36,000 steps of 1/60 s first and judges them afterwards from the recorded trace. A single
// pass over the trace opens a new tally when the Driving scene is loaded, counts sounds and
// pointer events into the latest tally, and stops counting when that scene is unloaded. The name
// of the next scene loaded is kept apart. The expectations then go over the finished tallies.
struct Visit {
  std::map<std::string, int> sounds;
  int carTaps = 0, carSwipes = 0, carHolds = 0, cameraClicks = 0, hornClicks = 0, yesClicks = 0;
};

TEST(AutoplayDrivingTest, TenMinutesVisitTheDrivingSceneAtLeastFiveTimesAndPlayItFully) {
  testing_support::GameWorld game;
  pondra_app::Autoplay player;
  for (int frame = 0; frame < 600 * 60; ++frame) {
    player.Tick(game.world());
    game.world().Step(1.0 / 60.0);
  }
  std::vector<Visit> visits;
  std::vector<std::string> afterDriving;
  bool inDriving = false, awaitingNext = false;
  double downAt = 0;
  bool dragged = false;
  for (auto& l : game.trace()) {
    const std::string ev = l["ev"];
    if (ev == "scene" && l["op"] == "loaded") {
      // Only the first scene loaded after Driving has gone is kept; clearing the flag leaves out
      // later loads until Driving is unloaded again.
      if (awaitingNext) afterDriving.push_back(l["name"]);
      awaitingNext = false;
      if (l["name"] == "Driving") visits.emplace_back(), inDriving = true;
    }
    if (ev == "scene" && l["op"] == "unloaded" && l["name"] == "Driving") inDriving = false, awaitingNext = true;
    // inDriving is only set together with a new entry in visits, so back() below never meets an
    // empty vector.
    if (!inDriving) continue;
    Visit& v = visits.back();
    if (ev == "sound" && l["op"] == "se_play") ++v.sounds[l["id"]];
    if (ev != "pointer" || l["target"].is_null()) continue;
    const std::string target = l["target"], op = l["op"];
    // "CarCamera" starts with "Car" as well and has to be left out by name.
    const bool car = target.rfind("Car", 0) == 0 && target != "CarCamera";
    if (car && op == "down") downAt = l["t"], dragged = false;
    // A press that turns into a drag is a swipe; the flag keeps its later "up" from counting as a
    // tap or a hold too.
    if (car && op == "begin_drag") dragged = true, ++v.carSwipes;
    if (car && op == "up" && !dragged) {
      // Down at 10.0 s and up at 10.2 s is a tap; up at 10.25 s or later is a hold.
      if (double(l["t"]) - downAt < 0.25) ++v.carTaps;
      else ++v.carHolds;
    }
    if (op == "click" && target == "CameraButton") ++v.cameraClicks;
    if (op == "click" && target == "HornButton") ++v.hornClicks;
    if (op == "click" && target == "YesButton") ++v.yesClicks;
  }
  ASSERT_GE(visits.size(), 5u);
  int crashes = 0;
  for (size_t i = 0; i + 1 < visits.size(); ++i) {  // the last visit may still be going on
    Visit& v = visits[i];
    SCOPED_TRACE("visit " + std::to_string(i + 1));
    EXPECT_GE(v.carTaps, 1);
    EXPECT_GE(v.carSwipes, 1);
    EXPECT_GE(v.carHolds, 1);
    // operator[] adds a zero for a sound that was not heard, which is why v is not const.
    EXPECT_GE(v.sounds["driving_speedup"], 2);
    EXPECT_EQ(v.cameraClicks, 4) << "round the cameras back to the overview";
    EXPECT_GE(v.hornClicks, 3);
    EXPECT_GE(v.sounds["driving_horn_s"] + v.sounds["driving_horn_m"] + v.sounds["driving_horn_l"], 3);
    EXPECT_EQ(v.yesClicks, 1);
    crashes += v.sounds["driving_collide"] + v.sounds["driving_collide_l"];
  }
  EXPECT_GE(crashes, 10);
  ASSERT_FALSE(afterDriving.empty());
  for (auto& name : afterDriving) EXPECT_EQ(name, "Title") << "every visit returns to the title";
}

}  // namespace
