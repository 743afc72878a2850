// The confirm dialog's show and hide sequences and its answers.
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiCanvasConfirm.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// Puts a confirm dialog built in code into a launched game and steps it at 60 frames a second, so
// that each check falls on a known moment of the animations. The constructor registers the
// template, instantiates it and only then reads the frame, because the template's function is what
// fills in the dialog pointer. The tests watch two alphas: the canvas's own, which goes with
// blocking touches, and the frame's, which fades apart from it. Answers are tested first without
// callback lists, then with them.
class UguiCanvasConfirmTest : public ::testing::Test {
protected:
  UguiCanvasConfirmTest() {
    world.RegisterTemplate("Confirm", [this](World& w, GameObject& root) {
      GameObject* obj = kit::Canvas(w, "Confirm", 50, nullptr, &root.transform());
      kit::FullScreenImage(obj, "Backdrop", nullptr, {0, 0, 0, 0.3f});
      GameObject* fit = kit::Stretched(kit::Stretched(obj, "Dialog"), "FitArea");
      // The frame gets a CanvasGroup of its own, so it can be at alpha 0 while the canvas around
      // it is at 1 and taking touches.
      kit::Image(fit, "Frame", nullptr, {0, 8}, {600, 400})->gameObject()->AddComponent<CanvasGroup>();
      dialog = obj->AddComponent<UguiCanvasConfirm>();
      dialog->hideOnAwake = true;
    });
    world.Instantiate("Confirm");
    frame = dialog->frame();
    frameGroup = frame->GetComponent<CanvasGroup>();
    world.StepFrames(2);
  }
  float canvasAlpha() { return dialog->GetComponent<CanvasGroup>()->alpha; }
  bool takesTouches() { return dialog->GetComponent<GraphicRaycaster>()->enabled(); }
  // Counting costs a frame, so time spent here is part of any animation under way: after ActionNo
  // the close has run 1 + 18 = 19 frames when its end is checked.
  int Played(const std::string& id) {
    world.StepFrames(1);
    return game.SoundEffectsPlayed(id);
  }
  // The slide in takes 0.3 s, which is 18 frames; 20 leave the dialog fully open with two to
  // spare.
  void Open() {
    dialog->ShowWithAnimation(0);
    world.StepFrames(20);
  }

  // Must stay declared before `world`, whose initializer calls into it; members are built in
  // declaration order.
  testing_support::GameWorld game;
  World& world = game.world();
  UguiCanvasConfirm* dialog = nullptr;
  RectTransform* frame = nullptr;
  CanvasGroup* frameGroup = nullptr;
};

TEST_F(UguiCanvasConfirmTest, OpeningWithADelayBlocksTheSceneAtOnceAndShowsTheFrameAfterIt) {
  EXPECT_EQ(canvasAlpha(), 0);
  EXPECT_FALSE(takesTouches());
  int done = 0;
  dialog->ShowWithAnimation(1, [&] { ++done; });
  EXPECT_EQ(canvasAlpha(), 1);
  EXPECT_TRUE(takesTouches()) << "the backdrop blocks the scene from the first moment";
  // One frame short of the one-second delay, so nothing of the frame may have moved yet.
  world.StepFrames(59);
  EXPECT_EQ(frameGroup->alpha, 0) << "invisible during the delay";
  EXPECT_EQ(frame->anchoredPosition().y, UguiCanvasConfirm::kFrameOutY);
  world.StepFrames(9);  // 0.15 s into the slide
  EXPECT_GT(frameGroup->alpha, 0);
  EXPECT_LT(frame->anchoredPosition().y, UguiCanvasConfirm::kFrameOutY);
  EXPECT_EQ(done, 0);
  // 59 + 9 + 10 = 78 frames: the delay of 60 and the slide of 18.
  world.StepFrames(10);  // 1.3 s
  EXPECT_EQ(frameGroup->alpha, 1);
  EXPECT_EQ(frame->anchoredPosition().y, UguiCanvasConfirm::kFrameInY);
  EXPECT_EQ(done, 1);
}

TEST_F(UguiCanvasConfirmTest, ClosingFadesTheFrameIn0_2sSlidesItUpIn0_3sAndOnlyThenHidesTheCanvas) {
  Open();
  int done = 0;
  dialog->HideWithAnimation(0, [&] { ++done; });
  EXPECT_TRUE(takesTouches()) << "still taking touches while closing";
  // The fade is over here but the slide has 6 frames left, so an invisible frame still has a
  // canvas that blocks the scene.
  world.StepFrames(12);  // 0.2 s
  EXPECT_EQ(frameGroup->alpha, 0);
  EXPECT_LT(frame->anchoredPosition().y, UguiCanvasConfirm::kFrameOutY);
  EXPECT_EQ(canvasAlpha(), 1);
  EXPECT_TRUE(takesTouches());
  world.StepFrames(6);  // 0.3 s
  EXPECT_EQ(frame->anchoredPosition().y, UguiCanvasConfirm::kFrameOutY);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(canvasAlpha(), 0);
  EXPECT_FALSE(takesTouches());
}

TEST_F(UguiCanvasConfirmTest, WithoutListsNoClosesWithTheAnimationAndYesHidesAtOnce) {
  Open();
  dialog->ActionNo();
  EXPECT_EQ(Played("button_cancel"), 1);
  world.StepFrames(18);
  EXPECT_EQ(canvasAlpha(), 0) << "closed by its own animation";
  Open();
  dialog->ActionYes();
  // Checked before any frame is stepped, since Played below would step one and let a hide that is
  // merely quick pass as immediate.
  EXPECT_EQ(canvasAlpha(), 0) << "hidden at once";
  EXPECT_EQ(Played("button"), 1);
}

TEST_F(UguiCanvasConfirmTest, ListsThatExistDecideAloneEvenWithoutHandlers) {
  dialog->OnYes = std::make_shared<CallbackList<>>();
  dialog->OnNo = std::make_shared<CallbackList<>>();
  Open();
  dialog->ActionNo();
  // More than the 18 frames a close takes, so a close that had wrongly begun would show.
  world.StepFrames(30);
  EXPECT_EQ(canvasAlpha(), 1);
  dialog->ActionYes();
  EXPECT_EQ(canvasAlpha(), 1);
  int yes = 0, no = 0;
  dialog->OnYes->Add([&] { ++yes; });
  dialog->OnNo->Add([&] { ++no; });
  dialog->ActionYes();
  dialog->ActionNo();
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 1);
}

}  // namespace
