// The matching round's guide and completion canvases: what stays invisible
// until it is played, and the balloon's and the figure's timelines.
#include "engine/backends/Backend.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiCanvasComplete.h"
#include "game/ui/UguiCanvasGuide.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// Plays the guide's balloon and the completion canvas's figure and star, and samples their alpha,
// scale and height at frames worked out from 60 a second. MakeGuide and MakeComplete build each
// canvas hidden and hand it the RectTransforms it animates. Showing a canvas and playing its
// animation are separate calls: after Show the canvas group is at alpha 1 while the images stay at
// 0 until BalloonAnimation or FigAnimation runs. The timeline tests count frames from that second
// call.
class MatchingCanvasTest : public ::testing::Test {
protected:
  MatchingCanvasTest() { InstallEngineServices(world); }

  // A hidden guide canvas whose balloon carries a caption.
  UguiCanvasGuide* MakeGuide() {
    UguiCanvasGuide* guide = nullptr;
    // The function captures `guide` by reference, so it must run before MakeGuide returns, as the
    // Instantiate below makes it do. The caption goes to a member instead, because the tests read
    // it later.
    world.RegisterTemplate("Guide", [&](World& w, GameObject& root) {
      GameObject* canvas = kit::Canvas(w, "Guide", 0, nullptr, &root.transform());
      Image* balloon = kit::Image(canvas, "Balloon", nullptr, {0, -300}, {600, 400});
      caption = kit::Label(balloon->gameObject(), "Text", "おなじ かたちに", 40, Color::Black(), {0, 0}, {500, 200});
      guide = canvas->AddComponent<UguiCanvasGuide>();
      guide->hideOnAwake = true;
      guide->balloonRT = RectTransform::Of(*balloon->gameObject());
    });
    world.Instantiate("Guide");
    return guide;
  }
  UguiCanvasComplete* MakeComplete() {
    UguiCanvasComplete* complete = nullptr;
    world.RegisterTemplate("Complete", [&](World& w, GameObject& root) {
      GameObject* canvas = kit::Canvas(w, "Complete", 0, nullptr, &root.transform());
      Image* fig = kit::Image(canvas, "Fig", nullptr, {0, -150}, {600, 200});
      Image* star = kit::Image(canvas, "Star", nullptr, {0, 150}, {500, 500});
      complete = canvas->AddComponent<UguiCanvasComplete>();
      complete->hideOnAwake = true;
      complete->fig = RectTransform::Of(*fig->gameObject());
      complete->figStar = RectTransform::Of(*star->gameObject());
    });
    world.Instantiate("Complete");
    return complete;
  }
  // Reads the image's own colour, not the canvas group's alpha, which is what lets a test tell an
  // unplayed image from a hidden canvas.
  static float Alpha(const RectTransform* rt) { return rt->GetComponent<Image>()->color.a; }
  // Looks at x alone and so takes the scale to be the same on both axes.
  static float Scale(const RectTransform* rt) { return rt->transform().localScale.x; }

  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  Text* caption = nullptr;
};

TEST_F(MatchingCanvasTest, TheBalloonStaysInvisibleUntilItIsPlayedEvenWhileTheGuideIsShown) {
  UguiCanvasGuide* guide = MakeGuide();
  guide->Show();
  world.StepFrames(3);
  EXPECT_EQ(guide->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(Alpha(guide->balloonRT.get()), 0);
  EXPECT_EQ(caption->color.a, 0) << "its text with it";
}

TEST_F(MatchingCanvasTest, TheBalloonPopsInRisesThirtyUnitsOverFourSecondsAndFadesAtTheEnd) {
  UguiCanvasGuide* guide = MakeGuide();
  guide->Show();
  RectTransform* balloon = guide->balloonRT.get();
  // Taken before the first play, as both heights checked below are measured from it.
  const float y0 = balloon->anchoredPosition().y;
  guide->BalloonAnimation();
  // Read with no frame stepped, so the call itself must set the starting scale and alpha.
  EXPECT_EQ(Scale(balloon), 0.8f);
  EXPECT_EQ(Alpha(balloon), 0);
  // Half of the 0.3 s fade in. OutQuad gives 1 - 0.5 * 0.5 = 0.75 there, where a linear fade would
  // give just 0.5.
  world.StepFrames(9);  // 0.15 s
  EXPECT_GT(Alpha(balloon), 0.5f) << "OutQuad is past half way at half time";
  EXPECT_LT(Alpha(balloon), 1);
  world.StepFrames(9);  // 0.3 s
  EXPECT_EQ(Scale(balloon), 1);
  EXPECT_EQ(Alpha(balloon), 1);
  EXPECT_EQ(caption->color.a, 1);
  EXPECT_GT(balloon->anchoredPosition().y, y0);
  // 9 + 9 + 222 = 240 frames: the rise is complete and the fade out has not begun to show.
  world.StepFrames(222);  // 4.0 s
  EXPECT_EQ(Alpha(balloon), 1);
  EXPECT_FLOAT_EQ(balloon->anchoredPosition().y, y0 + 30);
  // Half of the 0.2 s fade out. InQuad has covered 0.5 * 0.5 = 0.25 of the way, which leaves an
  // alpha of 0.75.
  world.StepFrames(6);  // 4.1 s
  EXPECT_GT(Alpha(balloon), 0.5f) << "InQuad is still above half way at half time";
  EXPECT_LT(Alpha(balloon), 1);
  world.StepFrames(6);  // 4.2 s
  EXPECT_EQ(Alpha(balloon), 0);
  EXPECT_EQ(caption->color.a, 0);
  EXPECT_FALSE(guide->balloonSequence().IsActive()) << "killed on completion";

  // The second play starts from where the first one left the balloon, not from y0, so the two
  // rises add up to 60. The 4.3 s cover the whole 4.2 s timeline.
  guide->BalloonAnimation();
  world.StepSeconds(4.3);
  EXPECT_FLOAT_EQ(balloon->anchoredPosition().y, y0 + 60) << "every call rises a further 30";
}

TEST_F(MatchingCanvasTest, TheFigureAndStarStayInvisibleUntilTheirAnimationEvenWhileShown) {
  UguiCanvasComplete* complete = MakeComplete();
  world.StepFrames(1);
  complete->Show();
  world.StepFrames(2);
  EXPECT_EQ(complete->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(Alpha(complete->fig.get()), 0);
  EXPECT_EQ(Alpha(complete->figStar.get()), 0);
}

TEST_F(MatchingCanvasTest, TheCompletionCanvasFadesInOverATenthAndOnlyThenTakesTouches) {
  UguiCanvasComplete* complete = MakeComplete();
  world.StepFrames(1);
  int calls = 0;
  complete->ShowWithAnimation(0, [&] { ++calls; });
  auto* group = complete->GetComponent<CanvasGroup>();
  auto* raycaster = complete->GetComponent<GraphicRaycaster>();
  // Half of the 6-frame fade: partly visible, yet neither the group nor the raycaster may respond.
  world.StepFrames(3);
  EXPECT_GT(group->alpha, 0);
  EXPECT_LT(group->alpha, 1);
  EXPECT_FALSE(group->interactable);
  EXPECT_FALSE(raycaster->enabled());
  world.StepFrames(3);  // 0.1 s
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->interactable);
  EXPECT_TRUE(raycaster->enabled());
  EXPECT_EQ(calls, 1);
  // Frames well past the end of the fade, in which the callback must not come a second time.
  world.StepFrames(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(MatchingCanvasTest, TheFigureAndStarPopInSwellAndVanishOnTheirTimeline) {
  UguiCanvasComplete* complete = MakeComplete();
  world.StepFrames(1);
  complete->Show();
  complete->FigAnimation();
  RectTransform* fig = complete->fig.get();
  RectTransform* star = complete->figStar.get();
  struct Point {
    int frame;  // since the animation started, 60 per second
    float figScale, starScale, alpha;
  };
  int at = 0;
  // Frames 0 to 18 (0.3 s) pop both images in from different scales to 1. Frames 18 to 138 swell
  // them slowly to 1.1, with 1.05 at the midpoint, frame 78. The last 18 frames grow them to 1.3
  // while they fade to 0.
  for (Point p : {Point{0, 0.8f, 0.6f, 0}, Point{18, 1, 1, 1}, Point{78, 1.05f, 1.05f, 1}, Point{138, 1.1f, 1.1f, 1},
                  Point{156, 1.3f, 1.3f, 0}}) {
    // The points hold frames since the start, so only the difference is stepped: 0, 18, 60, 60,
    // 18. The first round steps nothing and checks the state that FigAnimation sets at once.
    world.StepFrames(p.frame - at);
    at = p.frame;
    EXPECT_NEAR(Scale(fig), p.figScale, 1e-4f) << p.frame;
    EXPECT_NEAR(Scale(star), p.starScale, 1e-4f) << p.frame;
    EXPECT_NEAR(Alpha(fig), p.alpha, 1e-4f) << p.frame;
    EXPECT_NEAR(Alpha(star), p.alpha, 1e-4f) << p.frame;
  }
  EXPECT_FALSE(complete->figSequence().IsActive());
  EXPECT_FALSE(complete->starSequence().IsActive());
}

}  // namespace
