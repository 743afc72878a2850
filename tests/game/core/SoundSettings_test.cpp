// The music and sound-effect settings and the gates of the sound routing.
#include "game/core/GameManager.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using Kavuri::Pondra::GameManager;
using testing_support::GameWorld;

namespace {

// Flattens each traced sound entry to "op:id" in trace order, so a test can compare a whole
// sequence with one vector. An entry without an id gives the op and a bare colon.
std::vector<std::string> SoundOps(const GameWorld& game) {
  std::vector<std::string> ops;
  for (auto& l : game.TraceOf("sound")) ops.push_back(l["op"].get<std::string>() + ":" + l.value("id", ""));
  return ops;
}

class SoundSettingsTest : public ::testing::Test {
protected:
  SoundSettingsTest() {
    game.StepSeconds(2);  // past the title music
    gm = GameManager::Instance();
  }
  // The mark is a count of trace entries, and OpsSince skips that many, so take it before the
  // calls under test.
  size_t Mark() const { return game.TraceOf("sound").size(); }
  std::vector<std::string> OpsSince(size_t mark) const {
    auto all = SoundOps(game);
    return {all.begin() + long(mark), all.end()};
  }
  GameWorld game;
  GameManager* gm = nullptr;
};

TEST_F(SoundSettingsTest, AFirstRunReadsBothSettingsAsOn) {
  EXPECT_TRUE(gm->isMusicOn());
  EXPECT_TRUE(gm->isSEOn());
  EXPECT_FALSE(game->prefs().HasKey("prefKeyMusicOn")) << "reading stores nothing";
}

TEST_F(SoundSettingsTest, MusicOffDropsPlayButStopMuteAndUnmuteStillArrive) {
  gm->set_isMusicOn(false);
  size_t mark = Mark();
  gm->playBGM("matching", 0.5f);
  gm->muteBGM();
  gm->unmuteBGM();
  gm->stopBGM();
  game.StepSeconds(1);
  // The ids show that the dropped play changed nothing: mute, unmute and stop still name the title
  // music, not "matching".
  EXPECT_EQ(OpsSince(mark), (std::vector<std::string>{"bgm_mute:title", "bgm_unmute:title", "bgm_stop:title"}));
}

TEST_F(SoundSettingsTest, EffectsOffDropsBothEffectCallsButADelayedOneAskedWhileOnStillPlays) {
  size_t mark = Mark();
  gm->playSEDelay("matching_correct", 0.5f, 1);
  gm->set_isSEOn(false);
  gm->playSE("button", 1);
  gm->playSEDelay("button", 0.1f, 1);
  // One second outlasts both delays, 0.5 s and 0.1 s, so an effect that is missing was dropped and
  // not merely pending.
  game.StepSeconds(1);
  EXPECT_EQ(OpsSince(mark), (std::vector<std::string>{"se_play:matching_correct"}));
}

TEST_F(SoundSettingsTest, WritesAreStoredAtOnceAndSeenAtOnce) {
  gm->set_isMusicOn(false);
  EXPECT_FALSE(gm->isMusicOn());
  EXPECT_EQ(game->prefs().GetInt("prefKeyMusicOn", -1), 0);
  gm->set_isMusicOn(true);
  EXPECT_TRUE(gm->isMusicOn());
  // A second store opened on the same file reads what was written to disk, not the running game's
  // memory. The default of -1 tells a missing key from a stored 0.
  engine::PrefStore onDisk(game.dataDir() / "prefs.json");
  EXPECT_EQ(onDisk.GetInt("prefKeyMusicOn", -1), 1) << "flushed to the file";
}

TEST(SoundSettingsStoreTest, AnyStoredValueOtherThanOneReadsAsOff) {
  for (int stored : {1, 0, 2, -1, 7}) {
    testing_support::GameWorldOptions options;
    // Launching is held back so that the values are in the store before the game first reads them.
    options.launch = false;
    GameWorld game(options);
    game->prefs().SetInt("prefKeyMusicOn", stored);
    game->prefs().SetInt("prefKeySEOn", stored);
    game.Launch();
    game.StepSeconds(1);
    GameManager* gm = GameManager::Instance();
    EXPECT_EQ(gm->isMusicOn(), stored == 1) << stored;
    EXPECT_EQ(gm->isSEOn(), stored == 1) << stored;
    EXPECT_EQ(game.FrameOf("sound", {{"op", "bgm_play"}, {"id", "title"}}) >= 0, stored == 1)
        << "the title music is gated by the stored setting";
  }
}

}  // namespace
