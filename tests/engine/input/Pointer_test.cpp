// Pointer input: the order of a gesture's events frame by frame, the drag
// threshold, click against drag, and where a press goes (UI before world,
// shown canvases block, hidden ones pass, canvas group rules, the raycaster
// switch, handlers on parents, sorting among world objects).
#include "engine/input/InputSystem.h"

#include "tests/support/UiFixture.h"
#include "tests/support/TestWorld.h"
#include "engine/world2d/SortingGroup.h"

#include <gtest/gtest.h>

namespace {
using namespace ui_test;
using Strings = std::vector<std::string>;

// Drives the pointer as a platform would: a test feeds raw positions to the input system, then
// steps a frame, and the recorders on the hit objects write what reached them into one shared list
// as "Name:event".
class PointerTest : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared, so the world has to come first: w
  // refers into it, and input and cam are made from w.
  testing_support::TestWorld tw;  // android-phone: 1080 x 1920, density 3: threshold 30 px
  World& w = tw.world();
  // Shared by the fixture and each recorder, so the order of entries is the order of delivery
  // across objects. Frame() empties this list in place; putting a new list here would leave the
  // existing recorders writing to the old one.
  std::shared_ptr<Strings> log = std::make_shared<Strings>();
  InputSystem& input = InputSystem::Of(w);
  Camera* cam = MakeCamera(w);

  // The camera made above goes through one frame before a test feeds its first press.
  void SetUp() override { tw.StepFrames(1); }

  Recorder* Record(GameObject* o) { return o->AddComponent<Recorder>(log); }
  // Runs one frame and returns the events it delivered.
  Strings Frame() {
    // Clearing comes first so that entries from an earlier frame are not counted as this one's.
    // The return below copies the list, so a later call does not change a result already taken.
    log->clear();
    tw.StepFrames(1);
    return *log;
  }
  // Press and release fall in two separate frames, and the result joins the events of both. Tests
  // that only ask who got the press read element 0, which needs at least one recorder to have
  // heard something.
  Strings Tap(float x, float y) {
    input.PointerDown(x, y);
    Strings a = Frame();
    input.PointerUp(x, y);
    Strings b = Frame();
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// One frame of a gesture: raw events fed before the frame, events expected from it.
struct Step {
  enum Kind { Down, Move, Up } kind;
  // Screen pixels, not canvas or world units.
  float dx, dy;  // from the piece's centre (540, 960)
};
struct GestureCase {
  const char* name;
  std::vector<std::vector<Step>> frames;
  // Entry f belongs to frames[f]. An empty entry is a check too: that frame must deliver nothing,
  // as when a dragged pointer rests for a frame.
  std::vector<Strings> expected;  // per frame
};

TEST_F(PointerTest, GestureEventsArriveInOrderFrameByFrame) {
  // Travel is measured from the press in a straight line. The wobble ends at (20, 20), about 28.3
  // px away and under 30, so it still clicks; (0, 30) is exactly 30 and already begins a drag.
  // Once a drag has begun, the release gives up and end but no click.
  const std::vector<GestureCase> cases = {
      {"tap", {{{Step::Down, 0, 0}}, {{Step::Up, 0, 0}}}, {{"Piece:down"}, {"Piece:up", "Piece:click"}}},
      {"a wobble under the threshold is still a tap",
       {{{Step::Down, 0, 0}}, {{Step::Move, 20, 0}}, {{Step::Move, 0, 20}}, {{Step::Up, 20, 20}}},
       {{"Piece:down"}, {}, {}, {"Piece:up", "Piece:click"}}},
      {"drag past the threshold",
       {{{Step::Down, 0, 0}}, {{Step::Move, 31, 0}}, {{Step::Move, 60, 0}}, {}, {{Step::Up, 60, 0}}},
       {{"Piece:down"}, {"Piece:begin", "Piece:drag"}, {"Piece:drag"}, {}, {"Piece:up", "Piece:end"}}},
      {"the threshold is reached exactly",
       {{{Step::Down, 0, 0}}, {{Step::Move, 0, 30}}, {{Step::Up, 0, 30}}},
       {{"Piece:down"}, {"Piece:begin", "Piece:drag"}, {"Piece:up", "Piece:end"}}},
      {"moves within one frame make one drag",
       {{{Step::Down, 0, 0}}, {{Step::Move, 40, 0}, {Step::Move, 50, 0}, {Step::Move, 60, 0}}, {{Step::Up, 60, 0}}},
       {{"Piece:down"}, {"Piece:begin", "Piece:drag"}, {"Piece:up", "Piece:end"}}},
      {"a release away from the press position drags first",
       {{{Step::Down, 0, 0}}, {{Step::Up, 50, 0}}},
       {{"Piece:down"}, {"Piece:begin", "Piece:drag", "Piece:up", "Piece:end"}}},
      {"a whole gesture inside one frame",
       {{{Step::Down, 0, 0}, {Step::Move, 50, 0}, {Step::Up, 50, 0}}},
       {{"Piece:down", "Piece:begin", "Piece:drag", "Piece:up", "Piece:end"}}},
      {"a release off the object without a drag is no click",
       {{{Step::Down, 80, 0}}, {{Step::Move, 105, 0}}, {{Step::Up, 105, 0}}},
       {{"Piece:down"}, {}, {"Piece:up"}}},
      {"a second press without a release ends the first gesture",
       {{{Step::Down, 0, 0}}, {{Step::Down, 0, 0}}, {{Step::Up, 0, 0}}},
       {{"Piece:down"}, {"Piece:up", "Piece:click", "Piece:down"}, {"Piece:up", "Piece:click"}}},
  };
  // One piece serves all the cases, so each case has to end with the pointer released, or the next
  // would start in the middle of a gesture.
  GameObject* piece = MakePiece(w, "Piece", {0, 0, 0});  // 192 px square around (540, 960)
  Record(piece);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the indexing of expected[f] below.
    ASSERT_EQ(c.frames.size(), c.expected.size());
    for (size_t f = 0; f < c.frames.size(); ++f) {
      for (const Step& s : c.frames[f]) {
        // The piece reaches 96 px from its centre. In the case of a release off the object, the
        // press at 80 lands inside at x 620 and the release at 105 lies outside at x 645. That is
        // only 25 px of travel, so neither a drag nor a click follows.
        float x = 540 + s.dx, y = 960 + s.dy;
        if (s.kind == Step::Down) input.PointerDown(x, y);
        if (s.kind == Step::Move) input.PointerMove(x, y);
        if (s.kind == Step::Up) input.PointerUp(x, y);
      }
      EXPECT_EQ(Frame(), c.expected[f]) << "frame " << f;
    }
    // A gesture that left the pointer held would spoil the case after it.
    EXPECT_FALSE(input.isPressed());
  }
}

TEST_F(PointerTest, EventDataCarriesPositionsDeltaAndTheObjects) {
  GameObject* piece = MakePiece(w, "Piece", {0, 0, 0});
  Recorder* r = Record(piece);
  input.PointerDown(540, 960);
  Frame();
  EXPECT_EQ(r->last.pointerPress, piece);
  EXPECT_EQ(r->last.pressEventCamera, cam);
  // The middle of the screen, (540, 960), maps to world x 0, where the piece stands.
  EXPECT_FLOAT_EQ(r->last.pressWorldPosition.x, 0);
  input.PointerMove(600, 1000);
  Frame();
  // The move covers 60 by 40 px, about 72 px in all and well past the threshold of 30.
  EXPECT_TRUE(r->last.dragging);
  EXPECT_EQ(r->last.position, (Vec2{600, 1000}));
  // 600 - 540 and 1000 - 960. With a single move since the press, the delta equals the whole
  // distance from the press position.
  EXPECT_EQ(r->last.delta, (Vec2{60, 40}));
  EXPECT_EQ(r->last.pressPosition, (Vec2{540, 960}));
  EXPECT_EQ(r->last.pointerDrag, piece);
}

TEST_F(PointerTest, DragThresholdScalesWithDensity) {
  w.device().density = 1;
  // The threshold is 10 px times the density, worked out from the device's present value, so a
  // change of density shows at the next call.
  EXPECT_FLOAT_EQ(input.dragThresholdPixels(), 10);
  w.device().density = 3;
  EXPECT_FLOAT_EQ(input.dragThresholdPixels(), 30);
}

TEST_F(PointerTest, EveryDeliveredEventIsTraced) {
  Record(MakePiece(w, "Piece", {0, 0, 0}));
  input.PointerDown(540, 960);
  Frame();
  input.PointerUp(540, 960);
  Frame();
  input.PointerDown(10, 10);  // nothing there
  Frame();
  // Four lines: down, up and click on the piece, then the press on empty space. That last press is
  // never released, so no further line follows it.
  auto lines = tw.TraceOf("pointer");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["op"], "down");
  EXPECT_EQ(lines[0]["x"], 540);
  EXPECT_EQ(lines[0]["y"], 960);
  EXPECT_EQ(lines[0]["target"], "Piece");
  EXPECT_EQ(lines[1]["op"], "up");
  EXPECT_EQ(lines[2]["op"], "click");
  EXPECT_EQ(lines[3]["op"], "down");
  // A press that hits nothing is still traced, with a null target.
  EXPECT_TRUE(lines[3]["target"].is_null());
}

TEST_F(PointerTest, ShownCanvasBlocksTheWorldAndHiddenOneLetsThrough) {
  Record(MakePiece(w, "Piece", {0, 0, 0}));
  Canvas* canvas = MakeCanvas(w, "Dialog");
  Record(MakeBlocker(*canvas, "Blocker"));
  tw.StepFrames(1);
  EXPECT_EQ(Tap(540, 960), (Strings{"Blocker:down", "Blocker:up", "Blocker:click"}));

  // Hidden as the game hides a canvas: alpha 0, not interactable, raycaster off.
  auto* group = canvas->GetComponent<CanvasGroup>();
  group->alpha = 0;
  group->interactable = false;
  // This switch is what opens the way to the piece: alpha 0 or a group that is not interactable
  // still blocks when set alone, as the table in WhatLetsTouchesThroughACanvas shows.
  canvas->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  EXPECT_EQ(Tap(540, 960), (Strings{"Piece:down", "Piece:up", "Piece:click"}));
}

TEST_F(PointerTest, AHiddenNestedLayerLetsTouchesThroughToItsParentCanvas) {
  // A loading layer nested in a transition canvas, hidden as the game hides it.
  Canvas* root = MakeCanvas(w, "Transition", 10);
  GameObject* layer = root->gameObject()->CreateChild("Loading");
  layer->AddComponent<RectTransform>()->Stretch();
  // The layer has a canvas, group and raycaster of its own, so it can be hidden while its parent
  // canvas stays shown.
  layer->AddComponent<Canvas>();
  auto* group = layer->AddComponent<CanvasGroup>();
  auto* raycaster = layer->AddComponent<GraphicRaycaster>();
  Record(MakeBlocker(*layer->GetComponent<Canvas>(), "LoadingBackground"));
  Record(MakePiece(w, "Piece", {0, 0, 0}));
  tw.StepFrames(1);
  EXPECT_EQ(Tap(540, 960), (Strings{"LoadingBackground:down", "LoadingBackground:up", "LoadingBackground:click"}));
  group->alpha = 0;
  group->interactable = false;
  raycaster->SetEnabled(false);
  // The parent canvas is still active here, but the test gave it no graphic outside the layer, so
  // nothing in it stops the press.
  EXPECT_EQ(Tap(540, 960), (Strings{"Piece:down", "Piece:up", "Piece:click"}));
}

TEST_F(PointerTest, WhatLetsTouchesThroughACanvas) {
  struct Case {
    const char* name;
    // Makes one change to a freshly built canvas or its blocker before the press.
    std::function<void(Canvas&, GameObject& blocker)> change;
    bool blocks;
  };
  const std::vector<Case> cases = {
      {"shown", [](Canvas&, GameObject&) {}, true},
      {"alpha 0 alone still blocks", [](Canvas& c, GameObject&) { c.GetComponent<CanvasGroup>()->alpha = 0; }, true},
      {"not interactable alone still blocks",
       [](Canvas& c, GameObject&) { c.GetComponent<CanvasGroup>()->interactable = false; }, true},
      {"group not blocking rays", [](Canvas& c, GameObject&) { c.GetComponent<CanvasGroup>()->blocksRaycasts = false; },
       false},
      {"raycaster off", [](Canvas& c, GameObject&) { c.GetComponent<GraphicRaycaster>()->SetEnabled(false); }, false},
      {"raycaster missing", [](Canvas& c, GameObject&) { c.world().Destroy(c.GetComponent<GraphicRaycaster>()); }, false},
      {"graphic not a raycast target", [](Canvas&, GameObject& b) { b.GetComponent<Graphic>()->raycastTarget = false; },
       false},
      {"graphic disabled", [](Canvas&, GameObject& b) { b.GetComponent<Graphic>()->SetEnabled(false); }, false},
      {"blocker inactive", [](Canvas&, GameObject& b) { b.SetActive(false); }, false},
      {"canvas inactive", [](Canvas& c, GameObject&) { c.gameObject()->SetActive(false); }, false},
      {"a disabled group has no effect",
       [](Canvas& c, GameObject&) {
         // The group says it does not block, but a disabled group is left out of the decision, so
         // the press stops at the blocker as if the flag had never been set.
         auto* g = c.GetComponent<CanvasGroup>();
         g->blocksRaycasts = false;
         g->SetEnabled(false);
       },
       true},
      {"nested group not blocking",
       [](Canvas&, GameObject& b) { b.AddComponent<CanvasGroup>()->blocksRaycasts = false; }, false},
      {"child group cannot block under a non-blocking parent",
       [](Canvas& c, GameObject& b) {
         // Flags add up along the parents: one group that does not block is enough to let the
         // press through, whatever the child's group says.
         c.GetComponent<CanvasGroup>()->blocksRaycasts = false;
         b.AddComponent<CanvasGroup>()->blocksRaycasts = true;
       },
       false},
      {"child group ignoring its parents blocks again",
       [](Canvas& c, GameObject& b) {
         c.GetComponent<CanvasGroup>()->blocksRaycasts = false;
         auto* g = b.AddComponent<CanvasGroup>();
         // Cuts the child off from the groups above it, so only its own blocksRaycasts counts,
         // which is left at its default.
         g->ignoreParentGroups = true;
       },
       true},
  };
  // Stands behind every canvas in the table, so a press that gets through is heard by the piece
  // and does not vanish.
  Record(MakePiece(w, "Piece", {0, 0, 0}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas(w, "Dialog");
    GameObject* blocker = MakeBlocker(*canvas);
    Record(blocker);
    c.change(*canvas, *blocker);
    tw.StepFrames(1);
    Strings events = Tap(540, 960);
    // Stops the test before events[0] would read from an empty list.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], c.blocks ? "Blocker:down" : "Piece:down");
    // Removed at once and not at the end of a frame, so this case's blocker cannot catch the press
    // of the next.
    w.DestroyImmediate(canvas->gameObject());
  }
}

TEST_F(PointerTest, TopmostCanvasAndLaterSiblingsWin) {
  Canvas* low = MakeCanvas(w, "Low", 0);
  Canvas* high = MakeCanvas(w, "High", 5);
  Record(MakeBlocker(*low, "LowBlocker"));
  // A is 200 units wide, 288 px, centred on x 540. B has the same size but sits 50 units, 72 px,
  // further right, so the two overlap from 468 to 684.
  GameObject* a = MakeRect(*high->gameObject(), "A", {0, 0}, {200, 200})->gameObject();
  GameObject* b = MakeRect(*high->gameObject(), "B", {50, 0}, {200, 200})->gameObject();
  a->AddComponent<Image>();
  b->AddComponent<Image>();
  Record(a);
  Record(b);
  tw.StepFrames(1);
  // Canvas units are 1.44 px: A spans x 396..684, B 468..756 on screen.
  EXPECT_EQ(Tap(420, 960)[0], "A:down");
  // x 600 lies in both, and the later sibling B is on top.
  EXPECT_EQ(Tap(600, 960)[0], "B:down");
  EXPECT_EQ(Tap(730, 960)[0], "B:down");
  // x 900 is outside A and B. A higher canvas blocks only where one of its graphics is hit, so the
  // press falls to the canvas below.
  EXPECT_EQ(Tap(900, 960)[0], "LowBlocker:down");
  b->transform().SetSiblingIndex(0);  // now below A
  EXPECT_EQ(Tap(600, 960)[0], "A:down");
  // Takes the canvas from 5 to below Low's 0, so Low's blocker now covers A and B.
  high->sortingOrder = -1;
  EXPECT_EQ(Tap(600, 960)[0], "LowBlocker:down");
}

TEST_F(PointerTest, HandlersAreFoundOnTheFirstParentThatHasThem) {
  Canvas* canvas = MakeCanvas(w, "Menu");
  GameObject* button = MakeRect(*canvas->gameObject(), "Button", {}, {300, 300})->gameObject();
  GameObject* label = MakeRect(*button, "Label", {}, {100, 100})->gameObject();
  // Only the label carries a graphic, so the ray can hit the label alone; the press reaches the
  // button by going up the parents to the first one with a handler.
  label->AddComponent<Image>();
  Recorder* r = Record(button);
  tw.StepFrames(1);
  EXPECT_EQ(Tap(540, 960), (Strings{"Button:down", "Button:up", "Button:click"}));
  EXPECT_EQ(r->last.rawPointerPress, label);
  EXPECT_EQ(r->last.pointerPress, button);
  EXPECT_EQ(r->last.pressEventCamera, nullptr);  // an overlay canvas

  // A disabled handler is no handler: the press stops at the label, unheard.
  r->SetEnabled(false);
  EXPECT_EQ(Tap(540, 960), Strings{});
}

TEST_F(PointerTest, WorldPressGoesToTheHighestSortingOrderThenTheNearest) {
  GameObject* low = MakePiece(w, "Low", {0, 0, 0}, {2, 2}, 1);
  // Low is centred on screen x 540 and High to the right of it. They overlap at 540, while x 390
  // is over Low only.
  GameObject* high = MakePiece(w, "High", {0.5f, 0, 0}, {2, 2}, 2);
  Record(low);
  Record(high);
  tw.StepFrames(1);
  EXPECT_EQ(Tap(540, 960)[0], "High:down");
  EXPECT_EQ(Tap(540 - 150, 960)[0], "Low:down");  // outside High
  // Both sprites now have order 1, so the distance decides, and the z set next puts High behind
  // Low.
  high->GetComponent<SpriteRenderer>()->sortingOrder = 1;
  high->transform().localPosition.z = 1;  // same order, farther away
  EXPECT_EQ(Tap(540, 960)[0], "Low:down");
  // A sorting group above the collider's object decides over its sprite.
  high->AddComponent<SortingGroup>()->sortingOrder = 3;
  EXPECT_EQ(Tap(540, 960)[0], "High:down");
  // Presses are found through the collider, so without it High is passed over in spite of its
  // higher order.
  high->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(Tap(540, 960)[0], "Low:down");
}

TEST_F(PointerTest, RaycastersAreAskedInTheirOrderAndTheFirstHitWins) {
  // A 3D source: hits "Car" along any ray through the main camera.
  struct Fixed3D : PointerRaycaster {
    GameObject* car = nullptr;
    int asked = 0;
    PointerHit Raycast(Vec2) override {
      // Counts the calls, so the end of the test can tell whether the source is still consulted.
      ++asked;
      PointerHit hit;
      hit.source = PointerHit::Source::World3D;
      hit.object = car;
      // The same hit is returned for whatever position is asked, so this source would take each
      // press if it were not asked after the others.
      hit.distance = 10;
      return hit;
    }
  } source3D;
  source3D.car = w.CreateObject("Car");
  Record(source3D.car);
  // The input system is handed the address of a local, while the system itself outlives the test
  // body. The source therefore has to be removed before this scope ends, as happens below.
  input.AddRaycaster(kRaycastOrderWorld3D, &source3D);
  EXPECT_EQ(Tap(540, 960)[0], "Car:down") << "nothing in the UI or the 2D world: the 3D source decides";
  Record(MakePiece(w, "Piece", {0, 0, 0}));
  EXPECT_EQ(Tap(540, 960)[0], "Piece:down") << "the 2D world is asked before the 3D source";
  Canvas* canvas = MakeCanvas(w, "Menu");
  Record(MakeBlocker(*canvas, "Panel"));
  tw.StepFrames(1);
  EXPECT_EQ(Tap(540, 960)[0], "Panel:down") << "the UI is asked first";
  input.RemoveRaycaster(&source3D);
  const int asked = source3D.asked;
  Tap(10, 10);
  EXPECT_EQ(source3D.asked, asked) << "a removed source is never asked again";
}

TEST_F(PointerTest, DraggingAwayFromAnotherPressTargetCancelsItsPress) {
  // The press lands on a child with a down handler; the drag belongs to its parent.
  struct DragOnly : Component, IDragHandler, IBeginDragHandler, IEndDragHandler {
    std::shared_ptr<Strings> log;
    void OnBeginDrag(PointerEventData&) override { log->push_back("List:begin"); }
    void OnDrag(PointerEventData&) override { log->push_back("List:drag"); }
    void OnEndDrag(PointerEventData&) override { log->push_back("List:end"); }
  };
  Canvas* canvas = MakeCanvas(w, "Menu");
  GameObject* list = MakeRect(*canvas->gameObject(), "List", {}, {500, 500})->gameObject();
  // The list is handed over after the component is added, and has to be set before the first
  // event, because the handlers use it unchecked.
  list->AddComponent<DragOnly>()->log = log;
  GameObject* item = MakeRect(*list, "Item", {}, {200, 200})->gameObject();
  item->AddComponent<Image>();
  // Has no drag handlers, just as DragOnly has no down handler, so the press belongs to the item
  // and the drag to the list.
  struct DownUp : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
    std::shared_ptr<Strings> log;
    void OnPointerDown(PointerEventData&) override { log->push_back("Item:down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("Item:up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("Item:click"); }
  };
  item->AddComponent<DownUp>()->log = log;
  tw.StepFrames(1);
  input.PointerDown(540, 960);
  EXPECT_EQ(Frame(), (Strings{"Item:down"}));
  // 100 px is past the threshold but still on the item, which reaches 144 px from its centre. The
  // up that follows comes from the drag starting, not from the pointer leaving the item.
  input.PointerMove(540, 1060);
  EXPECT_EQ(Frame(), (Strings{"List:begin", "Item:up", "List:drag"}));
  // The pointer jumps back by 100 px, so a last drag is delivered before the end. The release is
  // over the item again, yet it gets neither up nor click, because its press was cancelled when
  // the drag began.
  input.PointerUp(540, 960);
  EXPECT_EQ(Frame(), (Strings{"List:drag", "List:end"}));
}

}  // namespace
