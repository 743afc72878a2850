// The tracking-permission dialog: inert on Android, its three designs when
// shown, the status reports, and its own language adjusters.
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/services/ATTDialog.h"
#include "game/services/ATTDialog/UguiTextAdjuster.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

using namespace title_test;
using Kavuri::Helper::ATTDialog::ATTDialog;

namespace {

// The dialog's root and its three designs compared as one value, so that a test also notices a
// second design left showing.
struct Visible {
  bool dialog, frame1, frame2, frame3;
  bool operator==(const Visible&) const = default;
};
// Type 2 correctly shown reads "dialog 1 frames 010" in a failure message.
std::ostream& operator<<(std::ostream& os, const Visible& v) {
  return os << "dialog " << v.dialog << " frames " << v.frame1 << v.frame2 << v.frame3;
}

class ATTDialogTest : public ::testing::Test {
protected:
  // Starts a fresh title whose remote values carry the given type and switch. The start count of 0
  // keeps the visit count from being the reason that a dialog stays away.
  void Launch(int type, bool on = false) {
    t = std::make_unique<TitleFixture>(WithRemote(
        {{"TrackingPermissionDialog_type", type}, {"TrackingPermissionDialog_on", on}, {"TrackingPermissionDialog_startCount", 0}}));
    t->Launch();
    att = t->Active("CanvasATTDialog")->GetComponent<ATTDialog>();
  }
  // A design is switched through its CanvasGroup, not by activating its object. Opacity,
  // interaction and raycast blocking must agree: a transparent frame that still took touches is
  // neither visible nor hidden, and fails here.
  bool Shown(const char* frame) {
    auto* group = t->FindPath(std::string("CanvasATTDialog/ATTDialog/") + frame)->GetComponent<engine::CanvasGroup>();
    bool visible = group->alpha == 1 && group->interactable && group->blocksRaycasts;
    bool hidden = group->alpha == 0 && !group->interactable && !group->blocksRaycasts;
    EXPECT_TRUE(visible || hidden) << frame;
    return visible;
  }
  Visible State() {
    return {t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf(), Shown("Frame"), Shown("Frame2"), Shown("Frame3")};
  }
  std::unique_ptr<TitleFixture> t;
  // Points into the title held by t, so it is stale after t.reset() until the next Launch.
  ATTDialog* att = nullptr;
};

// Type 2, switched on with a start count of 0, is a configuration that names a real design, so the
// settings give no reason for the dialog to stay closed.
TEST_F(ATTDialogTest, OnAndroidTheTitlesHookShowsNothingWhateverTheConfiguration) {
  Launch(2, true);
  EXPECT_FALSE(t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf());
  att->FirebaseRemoteConfigFetchEnd();
  att->ActionButton();
  EXPECT_FALSE(t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf());
}

TEST_F(ATTDialogTest, DispATTShowsTheConfiguredDesignOnlyForOneTwoOrThree) {
  // 0, 4 and -1 lie just outside the range of designs, 1 to 3. For them only the root is checked
  // below, since the frames' state does not matter under a closed root.
  const std::pair<int, Visible> cases[] = {{0, {false, false, false, false}}, {4, {false, false, false, false}},
                                           {-1, {false, false, false, false}}, {1, {true, true, false, false}},
                                           {2, {true, false, true, false}},   {3, {true, false, false, true}}};
  for (auto& [type, expected] : cases) {
    Launch(type);
    att->DispATT();
    EXPECT_EQ(t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf(), expected.dialog) << "type " << type;
    if (expected.dialog) {
      EXPECT_EQ(State(), expected) << "type " << type;
    }
    // Without this, Launch would build the next title while the old one still lived, because
    // make_unique runs before the assignment drops the former object.
    t.reset();
  }
}

// The range check belongs to DispATT alone: ShowDialog opens whatever it is given, with 5 falling
// back to the first design, and does not look at the configured type, here 0.
TEST_F(ATTDialogTest, ShowDialogOfAnyOtherTypeShowsTheFirstDesign) {
  Launch(0);
  att->ShowDialog(5);
  EXPECT_EQ(State(), (Visible{true, true, false, false}));
  att->HideDialog();
  EXPECT_FALSE(t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf());
}

TEST_F(ATTDialogTest, TheSystemsAnswerIsLoggedReportedAndHidesTheDialog) {
  Launch(0);
  att->ShowDialog(2);
  att->ATTCallBack(2);
  EXPECT_TRUE(t->game.log().Contains("CallBackStatus: 2"));
  EXPECT_FALSE(t->FindPath("CanvasATTDialog/ATTDialog")->activeSelf());
  EXPECT_FALSE(t->Analytics("current_att_status").empty());
  // The trace holds other analytics lines too, so it is searched; a line without a name reads as
  // an empty one.
  bool event = false;
  for (auto& line : t->game.TraceOf("analytics"))
    if (line.value("name", "") == "ATTDialogCallback") event = true;
  EXPECT_TRUE(event);
}

// The Japanese run is the control: the same steps must leave the caption as it was, so a change in
// the English run comes from the language.
TEST(ATTDialogLanguage, OutsideJapaneseTheEnglishTextsReplaceTheJapaneseOnesWhenShown) {
  for (const char* language : {"Japanese", "English"}) {
    testing_support::TestWorldOptions world;
    world.language = language;
    TitleOptions options;
    options.world = world;
    TitleFixture t(options);
    t.Launch();
    auto* att = t.Active("CanvasATTDialog")->GetComponent<ATTDialog>();
    engine::Text* caption = t.FindPath("CanvasATTDialog/ATTDialog/Frame2/Caption")->GetComponent<engine::Text>();
    // Copied before the dialog is shown, because showing it is what lets the adjuster replace the
    // text.
    const std::string japanese = caption->text;
    att->ShowDialog(2);
    t.game.StepFrames(2);
    if (std::string(language) == "Japanese") {
      EXPECT_EQ(caption->text, japanese);
    } else {
      EXPECT_EQ(caption->text, caption->GetComponent<Kavuri::Helper::ATTDialog::UguiTextAdjuster>()->englishText);
      EXPECT_NE(caption->text, japanese);
    }
  }
}

}  // namespace
