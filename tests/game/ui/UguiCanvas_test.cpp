// Shown and hidden canvases, their fades, and the loading canvas's car.
#include "engine/backends/Backend.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasLoading.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// Builds bare canvases in a headless world and checks when alpha, interactable and the raycaster
// change as they are shown and hidden, with and without a fade. MakeCanvas turns out a canvas of
// the wanted class, and StateOf reads its three values together after each run of frames. The fade
// lasts 0.3 s, or 18 frames at 60 a second, and the frame counts are chosen to land just before
// and on its end. The last test drives the loading canvas instead and records each new position of
// its car.
class UguiCanvasTest : public ::testing::Test {
protected:
  UguiCanvasTest() { InstallEngineServices(world); }

  template <class T>
  T* MakeCanvas(bool hideOnAwake) {
    T* canvas = nullptr;
    // The function captures this call's locals by reference, so it may only run while MakeCanvas
    // does. Each call registers \"Layer\" again before instantiating it, which gives a second
    // canvas in the same test its own flag and pointer.
    world.RegisterTemplate("Layer", [&](World& w, GameObject& root) {
      GameObject* obj = kit::Canvas(w, "Layer", 0, nullptr, &root.transform());
      canvas = obj->AddComponent<T>();
      canvas->hideOnAwake = hideOnAwake;
    });
    world.Instantiate("Layer");
    return canvas;
  }
  // A copy of the values at one moment; it does not follow the canvas afterwards.
  struct State {
    float alpha;
    bool interactable;
    bool raycaster;
  };
  State StateOf(UguiCanvas* c) {
    auto* cg = c->GetComponent<CanvasGroup>();
    return {cg->alpha, cg->interactable, c->GetComponent<GraphicRaycaster>()->enabled()};
  }

  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
};

TEST_F(UguiCanvasTest, HideOnAwakeDecidesTheFirstState) {
  State hidden = StateOf(MakeCanvas<UguiCanvasGame>(true));
  EXPECT_EQ(hidden.alpha, 0);
  EXPECT_FALSE(hidden.interactable);
  EXPECT_FALSE(hidden.raycaster);
  State shown = StateOf(MakeCanvas<UguiCanvasGame>(false));
  EXPECT_EQ(shown.alpha, 1);
  EXPECT_TRUE(shown.interactable);
  EXPECT_TRUE(shown.raycaster);
}

TEST_F(UguiCanvasTest, AnimatedHideStopsTouchesAtOnceWaitsItsDelayAndFades) {
  auto* canvas = MakeCanvas<UguiCanvasGame>(false);
  int calls = 0;
  canvas->HideWithAnimation(1, [&] { ++calls; });
  EXPECT_FALSE(StateOf(canvas).interactable);
  EXPECT_FALSE(StateOf(canvas).raycaster);
  world.StepFrames(59);
  EXPECT_EQ(StateOf(canvas).alpha, 1) << "still visible during the delay";
  // Frame 69, with the delay over at 60 and the fade due to end at 78.
  world.StepFrames(10);
  float mid = StateOf(canvas).alpha;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1);
  EXPECT_EQ(calls, 0);
  world.StepFrames(9);
  EXPECT_EQ(StateOf(canvas).alpha, 0);
  EXPECT_EQ(calls, 1);
  // Half a second more, to catch a callback that fires again after the fade.
  world.StepFrames(30);
  EXPECT_EQ(calls, 1);
}

TEST_F(UguiCanvasTest, AnimatedShowOfAShownCanvasStillCallsBackAfterTheFade) {
  auto* canvas = MakeCanvas<UguiCanvasGame>(false);
  int calls = 0;
  canvas->ShowWithAnimation(0, [&] { ++calls; });
  // Alpha is 1 from the start and proves nothing about the fade; the callback is what shows that
  // the full 18 frames are still waited out.
  world.StepFrames(17);
  EXPECT_EQ(StateOf(canvas).alpha, 1);
  EXPECT_EQ(calls, 0);
  world.StepFrames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(UguiCanvasTest, AnimatedShowTakesTouchesOnlyWhenTheFadeEnds) {
  auto* canvas = MakeCanvas<UguiCanvasGame>(true);
  canvas->ShowWithAnimation(0);
  world.StepFrames(10);
  EXPECT_FALSE(StateOf(canvas).interactable);
  world.StepFrames(8);
  EXPECT_TRUE(StateOf(canvas).interactable);
  EXPECT_TRUE(StateOf(canvas).raycaster);
  EXPECT_EQ(StateOf(canvas).alpha, 1);
}

TEST_F(UguiCanvasTest, TheLoadingCarHopsFortyUnitsFromZeroToThreeSixtyAndBack) {
  UguiCanvasLoading* loading = nullptr;
  RectTransform* car = nullptr;
  world.RegisterTemplate("Loading", [&](World& w, GameObject& root) {
    GameObject* obj = kit::Canvas(w, "Loading", 0, nullptr, &root.transform());
    GameObject* carObj = obj->CreateChild("Car");
    // No hop can land on 999, so the value shows whether anything has placed the car yet. Show
    // then changes x to 0 and keeps y at -90.
    car = kit::Rect(carObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {999, -90}, {100, 100});
    loading = obj->AddComponent<UguiCanvasLoading>();
    loading->hideOnAwake = true;
    loading->car = car;
  });
  world.Instantiate("Loading");
  EXPECT_EQ(car->anchoredPosition().x, 999) << "hidden from the start, the car untouched";
  loading->Show();
  EXPECT_EQ(car->anchoredPosition(), Vec2(0, -90));
  std::vector<float> xs;
  // Eleven hops of 13 frames. Twelve frames make exactly 0.2 s, which is not yet above the limit.
  // The first nine hops lead from 0 to 360, the tenth goes back to 0 and the eleventh reaches 40.
  for (int frame = 0; frame < 13 * 11; ++frame) {
    world.StepFrames(1);
    // Keeps a position only when it differs from the last, so the list holds the starting 0 and
    // one entry for each hop.
    if (xs.empty() || xs.back() != car->anchoredPosition().x) xs.push_back(car->anchoredPosition().x);
  }
  // A hop needs the timer above 0.2 s: 13 frames of 1/60 s.
  EXPECT_EQ(xs, (std::vector<float>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 0, 40}));
  loading->Hide();
  // Long enough for two hops if the timer still ran.
  world.StepFrames(30);
  EXPECT_EQ(car->anchoredPosition().x, 40) << "the car stays while hidden";
  loading->Show();
  EXPECT_EQ(car->anchoredPosition().x, 0);
}

}  // namespace
