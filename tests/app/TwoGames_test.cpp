// Two whole games in one process, stepped in turn on one thread, each with
// its own data folder: each traces exactly what the same game traces when it
// runs alone. Nothing of one (its singletons, its services' instances, its
// test mode and log switch, its access-log address, its music volume) reaches
// the other.
#include "app/Autoplay.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testing_support::GameWorld;
using testing_support::GameWorldOptions;

constexpr int kFrames = 90 * 60;  // a round of the loop: Title, Matching, Driving, Title, with an ad

// A game played by the built-in player; the two differ in everything that
// lives in a world, so that whatever leaks from one shows in the other.
struct Player {
  GameWorldOptions options;
  std::string accessLogHost;
  std::unique_ptr<GameWorld> game;
  pondra_app::Autoplay autoplay;

  Player(GameWorldOptions o, std::string host) : options(std::move(o)), accessLogHost(std::move(host)) {
    options.launch = false;
  }
  void Start() {
    game = std::make_unique<GameWorld>(options);
    game->world().settings().ApplyOverride("access_log.base_url=https://" + accessLogHost);
    game->Launch();
  }
  void Frame() {
    autoplay.Tick(game->world());
    game->world().Step(1.0 / 60.0);
  }
  // The trace without the real-time field, which no two runs share.
  std::vector<json> Trace() const {
    std::vector<json> lines = game->trace();
    for (auto& line : lines) line.erase("rt");
    return lines;
  }
};

GameWorldOptions Options(const char* language, const char* device, unsigned long long seed, bool testMode) {
  GameWorldOptions o;
  o.world.language = language;
  o.world.device = device;
  o.world.seed = seed;
  o.world.seeded = true;
  o.testMode = testMode;
  return o;
}

::testing::AssertionResult SameLines(const std::vector<json>& alone, const std::vector<json>& beside) {
  for (size_t i = 0; i < alone.size() && i < beside.size(); ++i)
    if (alone[i] != beside[i])
      return ::testing::AssertionFailure() << "the traces part at line " << i + 1 << ":\n  alone:  " << alone[i].dump()
                                           << "\n  beside: " << beside[i].dump();
  if (alone.size() != beside.size())
    return ::testing::AssertionFailure() << alone.size() << " lines alone, " << beside.size() << " beside the other";
  return ::testing::AssertionSuccess();
}

// Lines of kind `ev` whose `field` is `value` (any, when `field` is empty).
int Count(const std::vector<json>& trace, const std::string& ev, const std::string& field = "",
          const std::string& value = "") {
  int n = 0;
  for (auto& l : trace) n += l["ev"] == ev && (field.empty() || l.value(field, "") == value);
  return n;
}

TEST(TwoGamesTest, SteppedInTurnEachTracesWhatItTracesAlone) {
  const GameWorldOptions japanese = Options("Japanese", "android-phone", 42, true);
  const GameWorldOptions english = Options("English", "android-tablet", 7, false);

  const char* japaneseHost = "ja.kavuri.invalid";
  const char* englishHost = "en.kavuri.invalid";

  std::vector<json> alone[2];
  for (int i = 0; i < 2; ++i) {
    Player solo(i == 0 ? japanese : english, i == 0 ? japaneseHost : englishHost);
    solo.Start();
    for (int f = 0; f < kFrames; ++f) solo.Frame();
    alone[i] = solo.Trace();
  }

  Player a(japanese, japaneseHost), b(english, englishHost);
  a.Start();
  b.Start();  // made while a's game is already running
  ASSERT_NE(a.game->dataDir(), b.game->dataDir());
  for (int f = 0; f < kFrames; ++f) {
    a.Frame();
    b.Frame();
  }

  // Each got round the loop and reached its services: what is compared is a game.
  for (auto* trace : {&alone[0], &alone[1]}) {
    EXPECT_GE(Count(*trace, "scene", "name", "Driving"), 1);
    EXPECT_GE(Count(*trace, "sound", "op", "se_play"), 3);
    EXPECT_GE(Count(*trace, "http"), 1) << "the access log";
    EXPECT_GE(Count(*trace, "analytics"), 1);
    EXPECT_GE(Count(*trace, "ad"), 1);
  }
  EXPECT_TRUE(SameLines(alone[0], a.Trace())) << "the Japanese game in test mode";
  EXPECT_TRUE(SameLines(alone[1], b.Trace())) << "the English game on a tablet";
}

}  // namespace
