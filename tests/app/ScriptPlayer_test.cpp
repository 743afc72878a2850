// The script player: waits, taps, drags and object taps reach pointer input
// on the right frames at the right points (script y runs downwards).
#include "app/ScriptPlayer.h"

#include "engine/input/Keyboard.h"

#include "tests/support/TestWorld.h"
#include "tests/support/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ui_test;

struct Event {
  std::string op;
  int frame;
  float x, y;
  std::string target;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << e.op << "@" << e.frame << "(" << e.x << "," << e.y << ")->" << e.target;
}

class ScriptPlayerTest : public testing::Test {
protected:
  testing_support::TestWorld tw;
  World& w = tw.world();

  // Plays the script until it quits (or `maxFrames` pass); returns the pointer events.
  std::vector<Event> Play(const std::string& text, int maxFrames = 600) {
    std::string error;
    auto commands = pondra_app::ParseScript(text, &error);
    EXPECT_TRUE(commands) << error;
    pondra_app::ScriptPlayer player(std::move(*commands));
    for (int i = 0; i < maxFrames && !w.quitRequested(); ++i) {
      player.Tick(w);
      if (w.quitRequested()) break;
      w.Step(1.0 / 60.0);
    }
    EXPECT_TRUE(player.done());
    std::vector<Event> out;
    for (auto& l : tw.TraceOf("pointer"))
      out.push_back({l["op"], l["f"], l["x"], l["y"], l["target"].is_null() ? "" : std::string(l["target"])});
    return out;
  }
};

TEST_F(ScriptPlayerTest, TapsAndDragsArriveOnTheirFramesAtScreenPoints) {
  Canvas* canvas = MakeCanvas(w, "Menu");
  GameObject* panel = MakeBlocker(*canvas, "Panel");
  panel->AddComponent<Recorder>(std::make_shared<std::vector<std::string>>());
  const int start = int(w.time().frameCount);
  const float h = float(w.device().height);
  auto events = Play(
      "wait 0.5\n"
      "tap 100 200\n"
      "drag 100 200 400 500 0.05\n"
      "tap-object Nowhere\n"
      "tap-object Panel\n"
      "quit\n");
  const int f0 = start + 31;  // the wait ends after 30 frames of 1/60 s; the tap goes in with the next
  const float cx = w.device().width / 2.0f, cy = h / 2.0f;
  std::vector<Event> expected = {
      {"down", f0, 100, h - 200, "Panel"},
      {"up", f0 + 1, 100, h - 200, "Panel"},
      {"click", f0 + 1, 100, h - 200, "Panel"},
      // Three moves of 100 px by 100 px: the first crosses the drag threshold.
      {"down", f0 + 2, 100, h - 200, "Panel"},
      {"begin_drag", f0 + 3, 200, h - 300, "Panel"},
      {"drag", f0 + 3, 200, h - 300, "Panel"},
      {"drag", f0 + 4, 300, h - 400, "Panel"},
      {"drag", f0 + 5, 400, h - 500, "Panel"},
      {"up", f0 + 6, 400, h - 500, "Panel"},
      {"end_drag", f0 + 6, 400, h - 500, "Panel"},
      // The missing object is skipped with a warning and costs no frame.
      {"down", f0 + 7, cx, cy, "Panel"},
      {"up", f0 + 8, cx, cy, "Panel"},
      {"click", f0 + 8, cx, cy, "Panel"},
  };
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(tw.log().Contains("script: no object to tap: Nowhere"));
}

TEST_F(ScriptPlayerTest, PauseSendsTheAppToTheBackgroundForItsSeconds) {
  const double before = w.time().unscaledTime;
  Play("pause 5\nquit\n");
  EXPECT_NEAR(w.time().unscaledTime - before, 5 + 1.0 / 60, 1e-6) << "five seconds away, one frame stepped";
  EXPECT_NEAR(w.time().time, 1.0 / 60, 1e-6) << "game time stands still while in the background";
}

TEST_F(ScriptPlayerTest, KeysAreHeldTogetherForOneFrame) {
  struct KeyWatch : Component {
    std::vector<long long> shiftG;  // frames that saw Left Shift held and G go down
    void Update() override {
      auto& k = Keyboard::Of(world());
      if (k.GetKey(Key::LeftShift) && k.GetKeyDown(Key::G)) shiftG.push_back(world().time().frameCount);
    }
  };
  auto* watch = w.CreateObject("Watch")->AddComponent<KeyWatch>();
  Play("key LeftShift+G\nwait 0.2\nquit\n");
  ASSERT_EQ(watch->shiftG.size(), 1u);
  EXPECT_FALSE(Keyboard::Of(w).GetKey(Key::LeftShift)) << "released after the frame";
  std::string error;
  EXPECT_FALSE(pondra_app::ParseScript("key LeftShift+F13\n", &error));
  EXPECT_EQ(error, "script line 1: bad arguments for 'key'");
}

}  // namespace
