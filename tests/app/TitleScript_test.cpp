// The title screen played through scripts, as a developer would with
// --script: an announcement from a local remote-configuration file shows on
// the first visit and its buttons do what their types say; with the
// grown-ups' question on, the link opens only after the right answer.
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "game/title/ParentalGate.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

namespace {

using title_test::TitleFixture;
using title_test::TitleOptions;

// Runs short scripts against a title screen whose remote configuration holds this announcement,
// then checks which canvases are still active and which links were opened. Options builds the
// setup with the grown-ups' question on or off, and Play drives the world frame by frame. A test
// may call Play several times: each call makes a new script player, but the world goes on from
// where the last one left it.
const std::string kAnnouncement =
    R"({"isDisplay": true, "caption": "あたらしい アプリが でました！", "button1Text": "とじる", "button2Text": "みる",)"
    R"( "button1Type": 0, "button2Type": 1, "button2Url": "https://www.kavuri.invalid/apps/new"})";

// Returns void because ASSERT_TRUE can only be used in such a function. A failed parse ends this
// function but not the test that called it.
void Play(TitleFixture& t, const std::string& text) {
  std::string error;
  auto commands = pondra_app::ParseScript(text, &error);
  ASSERT_TRUE(commands) << error;
  pondra_app::ScriptPlayer player(std::move(*commands));
  // 1,200 frames are 20 s of game time, a limit for a script that does not finish; the longest
  // script here waits 3 s in all.
  for (int frame = 0; frame < 1200 && !player.done(); ++frame) {
    player.Tick(t.world());
    t.world().Step(1.0 / 60.0);
  }
  EXPECT_TRUE(player.done());
}

TitleOptions Options(bool gate) {
  TitleOptions options;
  options.remote = {{"CommonDialog_contents", kAnnouncement}};
  options.settings = {{"parental_gate.enabled", gate}};
  return options;
}

TEST(TitleScript, TheAnnouncementShowsOnTheFirstVisitAndItsCloseButtonOnlyCloses) {
  TitleFixture t(Options(false));
  t.game.Launch();
  Play(t, "wait 2\ntap-object Button1\nwait 1\n");
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr);
  EXPECT_TRUE(t.UrlsOpened().empty());
  // Without this, the checks above would also pass if the dialog had never appeared.
  EXPECT_NE(t.FrameOf("pointer", {{"op", "click"}, {"target", "Button1"}}), -1) << "the dialog was there to tap";
}

TEST(TitleScript, ItsLinkButtonClosesTheDialogAndOpensTheLink) {
  TitleFixture t(Options(false));
  t.game.Launch();
  Play(t, "wait 2\ntap-object Button2\nwait 1\n");
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr);
  EXPECT_EQ(t.UrlsOpened(), std::vector<std::string>{"https://www.kavuri.invalid/apps/new"});
}

TEST(TitleScript, WithTheGrownUpsQuestionTheLinkOpensOnlyAfterTheRightAnswer) {
  TitleFixture t(Options(true));
  t.game.Launch();
  Play(t, "wait 2\ntap-object Button2\nwait 1\n");
  auto* gate = t.title()->parentalGate.get();
  ASSERT_TRUE(gate->isAsking());
  // Takes the choice after the right one; the remainder wraps the last choice round to 0, so the
  // result is a valid index and, with more than one choice, a wrong one.
  const int wrong = (gate->answerIndex() + 1) % Kavuri::Pondra::ParentalGate::kChoices;
  // Indexes start at 0 and the objects' names at 1: index 0 is "Answer1".
  Play(t, "tap-object Answer" + std::to_string(wrong + 1) + "\nwait 1\n");
  EXPECT_TRUE(t.UrlsOpened().empty());
  EXPECT_NE(t.Active("CanvasCommonDialog"), nullptr) << "a wrong answer leaves everything as it was";
  ASSERT_TRUE(gate->isAsking());
  // The index is read from the gate again, not worked out from the earlier wrong choice.
  Play(t, "tap-object Answer" + std::to_string(gate->answerIndex() + 1) + "\nwait 1\n");
  EXPECT_EQ(t.UrlsOpened(), std::vector<std::string>{"https://www.kavuri.invalid/apps/new"});
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr);
  EXPECT_EQ(t.Active("CanvasParentalGate"), nullptr);
}

}  // namespace
