// The built-in player goes round the whole game loop through pointer input.
#include "app/Autoplay.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs 7,200 steps with the player ticked before each one, then reads the trace three times: for
// the order of scene loads, for counts of sound effects and for the target of each press.
TEST(AutoplayTest, PlaysTheLoopRoundTwiceInTwoMinutes) {
  testing_support::GameWorld game;
  pondra_app::Autoplay player;
  for (int frame = 0; frame < 120 * 60; ++frame) {
    player.Tick(game.world());
    game.world().Step(1.0 / 60.0);
  }
  std::vector<std::string> loads;
  for (auto& l : game.TraceOf("scene"))
    if (l["op"] == "loaded") loads.push_back(l["name"]);
  // Must stop the test when it fails, since begin() + 8 below would run past the end of a shorter
  // list.
  ASSERT_GE(loads.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(loads.begin(), loads.begin() + 8),
            (std::vector<std::string>{"Boot", "Title", "Matching", "Driving", "Title", "Matching", "Driving", "Title"}));
  std::map<std::string, int> effects;
  for (auto& l : game.TraceOf("sound"))
    if (l["op"] == "se_play") ++effects[l["id"]];
  EXPECT_GE(effects["matching_complete"], 2);
  EXPECT_GE(effects["matching_correct"], 6) << "at least three pieces a round";
  // More grabs than correct pieces are allowed, fewer are not.
  EXPECT_GE(effects["matching_grab"], effects["matching_correct"]);
  for (auto& l : game.TraceOf("pointer")) {
    if (l["op"] == "down") {
      EXPECT_FALSE(l["target"].is_null()) << "the player only presses what is there: " << l;
    }
  }
}

}  // namespace
