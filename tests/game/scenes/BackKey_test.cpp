// The back key (Escape, a phone's back button) in every screen: it presses
// the back or close control of the screen on top, and nothing on the title
// itself, under a dialog, a transition or an advert.
#include "engine/input/Keyboard.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/GameManager.h"
#include "game/driving/DrivingController.h"
#include "game/matching/MatchingController.h"
#include "game/title/CommonDialog.h"
#include "game/ui/UguiCanvasGuide.h"
#include "tests/game/ads/AdTestGame.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;
using testing_support::GameWorld;

namespace {

// Presses the key and gives its press animation and action time to run.
void Escape(World& world, double seconds = 1) {
  Keyboard::Of(world).Tap(Key::Escape);
  world.StepSeconds(seconds);
}

// The control the key would press now, by name; empty when none.
std::string Target(World& world) {
  Button* button = BackKey::Of(world).Target();
  return button ? button->gameObject()->name() : "";
}

// The canvases tested through this stay in place and are shown or hidden by their group's alpha: 1
// is open, 0 is closed. The group is not checked for null, so pass only a canvas that has one.
float Alpha(Component* canvas) { return canvas->GetComponent<CanvasGroup>()->alpha; }

TEST(BackKeyTest, OnTheTitleNothingHappensButEachDialogOnTopCloses) {
  title_test::TitleFixture t;
  t.Launch();
  t.game.StepSeconds(1);
  // Counted before the key is pressed, since launching the title may already have played sounds;
  // only the difference tells whether a button was pressed.
  const size_t sounds = t.game.TraceOf("sound").size();
  Escape(t.world());
  EXPECT_EQ(t.game.TraceOf("sound").size(), sounds) << "no button was pressed";
  EXPECT_FALSE(t.game.log().Contains("BackKey:"));
  EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Title"));
  EXPECT_EQ(t.Active("CanvasSettings")->GetComponent<CanvasGroup>()->alpha, 0);

  TitleController* title = t.title();
  // Settings are opened through their real button and given half a second to appear. The alpha
  // check stops the test on failure, as the key would otherwise have nothing to close.
  t.Tap("CanvasTitle/FitArea/SettingsButton");
  t.game.StepSeconds(0.5);
  ASSERT_EQ(Alpha(title->canvasSettings.get()), 1);
  EXPECT_EQ(Target(t.world()), "SettingsCloseButton");
  Escape(t.world());
  EXPECT_EQ(Alpha(title->canvasSettings.get()), 0);

  // Unlike the settings, this dialog is no longer found as active once closed. The stored count of
  // 1 shows that the key ran the action of the "later" button and did not merely hide the dialog.
  title->CallReviewDialog();
  t.game.StepFrames(2);
  EXPECT_EQ(Target(t.world()), "LaterButton");
  Escape(t.world());
  EXPECT_EQ(t.Active("CanvasReviewDialog"), nullptr);
  EXPECT_EQ(t.world().prefs().GetInt(TitleController::HOWMANYREVIEWREQUESTLATER), 1);
}

TEST(BackKeyTest, TheAnnouncementClosesOnlyThroughAButtonThatCloses) {
  using Dialog = Kavuri::Helper::CommonDialog::CommonDialog;
  struct Case {
    int type1, type2;
    const char* target;  // "" when the key leaves the dialog up
  };
  // Only a button of type 0 is a target, whichever side it is on: 0/1 gives Button1 and 2/0 gives
  // Button2. With 1/2 or 3/2 neither button qualifies, so the key finds nothing and the dialog
  // stays.
  for (Case c : {Case{0, 1, "Button1"}, Case{2, 0, "Button2"}, Case{1, 2, ""}, Case{3, 2, ""}}) {
    SCOPED_TRACE(std::to_string(c.type1) + "/" + std::to_string(c.type2));
    // A new fixture for each case, so that opened links, a quit request or a dialog left up by one
    // case cannot colour the next.
    title_test::TitleFixture t;
    t.Launch();
    GameObject* canvas = t.title()->canvasCommonDialog->gameObject();
    Dialog::CommonDialogSettings r;
    r.isDisplay = true;
    r.button1Text = "A";
    r.button2Text = "B";
    r.button1Type = c.type1;
    r.button2Type = c.type2;
    // Both buttons carry a link, so that pressing the wrong one could show up in the list of
    // opened links.
    r.button1Url = r.button2Url = "https://www.kavuri.invalid/news";
    canvas->GetComponent<Dialog>()->SetUpDialog(r, {});
    canvas->SetActive(true);
    t.game.StepFrames(2);
    EXPECT_EQ(Target(t.world()), c.target);
    Escape(t.world());
    // An empty target means the dialog must still be up; any other target means the press must
    // have closed it.
    EXPECT_EQ(canvas->activeSelf(), std::string(c.target).empty());
    EXPECT_TRUE(t.UrlsOpened().empty()) << "the key never opens a link";
    EXPECT_FALSE(t.world().quitRequested());
  }
}

TEST(BackKeyTest, InTheDrivingSceneItAsksAndThenAnswersNo) {
  testing_support::GameWorldOptions o;
  o.preloadedScene = "Driving";
  GameWorld game(o);
  World& world = game.world();
  // The driving music marks the scene as started. FrameOf stays negative until that sound is in
  // the trace, and the wait gives up after five seconds.
  ASSERT_TRUE(game.StepUntil([&] { return game.FrameOf("sound", {{"op", "bgm_play"}, {"id", "driving"}}) >= 0; }, 5));
  world.StepSeconds(1);
  auto* controller = world.FindObjectOfType<DrivingController>();
  EXPECT_EQ(Target(world), "BackButton");
  Escape(world);
  EXPECT_EQ(Alpha(controller->canvasConfirm.get()), 1) << "back asks first";
  EXPECT_EQ(Target(world), "NoButton") << "the dialog covers the back button";
  Escape(world);
  EXPECT_EQ(Alpha(controller->canvasConfirm.get()), 0);
  // The count covers both presses, so exactly one of them played the cancel sound.
  EXPECT_EQ(game.SoundEffectsPlayed("button_cancel"), 1);
  // Two more seconds give a scene change started by mistake time to show itself.
  world.StepSeconds(2);
  EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Driving")) << "no never leaves";
}

TEST(BackKeyTest, InTheMatchingSceneItLeavesForTheTitleAndDoesNothingDuringTheTransition) {
  testing_support::GameWorldOptions o;
  o.preloadedScene = "Matching";
  GameWorld game(o);
  World& world = game.world();
  auto* controller = world.FindObjectOfType<MatchingController>();
  // Waits until the guide accepts input. Only then does the next check prove that the back button
  // wins over a guide that could be used itself.
  ASSERT_TRUE(game.StepUntil([&] { return controller->canvasGuide->GetComponent<CanvasGroup>()->interactable; }, 5));
  EXPECT_EQ(Target(world), "BackButton") << "the back button lies over the guide";
  // A short step, enough for the press to sound. The default second could run past the moment when
  // the loading screen covers everything, which is checked next.
  Escape(world, 0.2);
  EXPECT_EQ(game.SoundEffectsPlayed("button_cancel"), 1);
  auto* loading = GameManager::Instance()->canvasLoading.get();
  ASSERT_TRUE(game.StepUntil([&] { return Alpha(loading) == 1; }, 5));
  EXPECT_EQ(Target(world), "") << "nothing while the loading screen covers the scenes";
  // The title being loaded is not enough on its own: the check after it makes sure that the
  // matching scene has been unloaded too.
  ASSERT_TRUE(game.StepUntil([] { return GameManager::AlreadyLoadSceneByPrefix("Title"); }, 5));
  EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Matching"));
}

TEST(BackKeyTest, AnAdvertTakesTheKeyOnlyOnceItsCloseButtonShows) {
  // The close delay is set to 60 seconds, far beyond the 11 seconds at most that pass after the
  // advert is requested, so a closed advert is the work of the key.
  ads_test::AdGame ad({.network = {{"headless_close_after_s", 60}}, .storedOpportunities = 10});
  ASSERT_TRUE(ad.WaitForLoadedInterstitial());
  ad.client()->callInterstitialAd(0);
  ASSERT_TRUE(ad.game().StepUntil([&] { return ad.network().interstitialOnScreen(); }, 5));
  Escape(ad.world(), 0.5);
  EXPECT_TRUE(ad.network().interstitialOnScreen()) << "no close button yet: the title under it gets nothing either";
  ASSERT_TRUE(ad.game().StepUntil([&] { return ad.network().closeButtonShown(); }, 5));
  Escape(ad.world(), 0.5);
  EXPECT_FALSE(ad.network().interstitialOnScreen());
  // Exactly one closing is reported: the early press left no second one behind.
  EXPECT_EQ(ad.TimesOf("closed").size(), 1u);
}

}  // namespace
