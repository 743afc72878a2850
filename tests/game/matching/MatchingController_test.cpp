// The matching round in its scene: the camera fit, the set and its colours,
// the guide and its balloon task, the layout of the figures, grabbing and
// dropping through pointer input, the completion test, the clearing show on
// the game clock and the hand-over to the driving scene.
#include "engine/world2d/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/world2d/Collider2D.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "game/core/GameManager.h"
#include "game/core/Vehicles.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingController.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"
#include "game/scenes/MatchingSets.h"
#include "game/ui/UguiCanvas.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace engine;
using namespace Kavuri::Pondra;
using testing_support::GameWorld;
using testing_support::GameWorldOptions;

namespace {

// The seed steers the random draws of the round. With the default of 1 a test sees the same draws
// on each run; the set test passes other seeds to get other sets.
GameWorldOptions MatchingLaunch(std::string device = "android-phone", unsigned long long seed = 1) {
  GameWorldOptions o;
  o.preloadedScene = "Matching";
  o.world.device = std::move(device);
  o.world.seed = seed;
  return o;
}

// Euler angles come back as 0 to 360, so a tilt of -10 reads as 350. Folding the upper half down
// makes it comparable with initialTiltDegrees().
float TiltOf(const Transform& t) {
  float z = t.eulerAngles().z;
  return z > 180 ? z - 360 : z;
}

// A launch with the matching scene loaded: GameManager starts the round on
// its first frame.
class MatchingRoundTest : public ::testing::Test {
protected:
  // The default argument is what lets TEST_F build the fixture without parameters. The single
  // frame at the end is needed before a test may ask for the chosen set, as the round has not
  // begun until then.
  explicit MatchingRoundTest(GameWorldOptions options = MatchingLaunch()) : game(std::move(options)) {
    controller = world.Find("MatchingController")->GetComponent<MatchingController>();
    world.StepFrames(1);
  }

  // Counts over the whole trace since launch, so a test that cares about one moment has to compare
  // with an earlier count. The empty defaults make lines without these keys fail the comparison
  // instead of raising an error.
  int SoundCount(const std::string& id) const {
    int n = 0;
    for (auto& l : game.trace())
      if (l.value("ev", "") == "sound" && l.value("id", "") == id) ++n;
    return n;
  }
  // Gives the time of the first match only, or -1 if the sound has not been played, so a caller
  // should rule out -1 before computing with it.
  double SoundTime(const std::string& id) const {
    for (auto& l : game.trace())
      if (l.value("ev", "") == "sound" && l.value("id", "") == id) return l["t"].get<double>();
    return -1;
  }
  // Closes the guide and waits until every figure rests at its start point.
  void LayOut() {
    world.StepSeconds(0.35);  // the guide has faded in
    controller->ActionHideGuide();
    // Long enough for the slowest figure: a delay of up to 0.3 s plus a flight of 1 s ends by 1.3
    // s.
    world.StepSeconds(1.5);
  }
  int setSize() const { return controller->chosenSet()->transform().childCount(); }
  // The pointers are borrowed from the controller, which keeps ownership; they are good only as
  // long as its items are. Tests use indices 0 and 1 freely because a set has at least three
  // pieces.
  std::vector<MatchingItem*> Figures() const {
    std::vector<MatchingItem*> out;
    for (auto& f : controller->items()) out.push_back(f.get());
    return out;
  }
  // Returns null for a type that is not in the chosen set. TargetPoint does not check for that, so
  // it may only be asked for types taken from this round's figures.
  ShapeSnapTarget* TargetOf(const std::string& type) const {
    for (auto& t : controller->snapTargets())
      if (t->type == type) return t.get();
    return nullptr;
  }
  Vec2 TargetPoint(const std::string& type) const { return TargetOf(type)->transform().position().xy(); }
  Vec2 Screen(Vec2 p) const {
    Vec3 s = Camera::Main(world)->WorldToScreenPoint({p.x, p.y, 0});
    return {s.x, s.y};
  }
  // Aims at the middle of the collider rather than at the transform's origin, so the press hits
  // the figure wherever the collider sits on it.
  Vec2 PressPoint(MatchingItem* f) const { return Screen(f->GetComponent<Collider2D>()->worldShape().center); }

  // A real gesture on the figure that drops it with its origin exactly at
  // `at`: pressed where it rests, then, with drag moves off, placed there
  // while the finger moves past the drag threshold and lifts.
  void DropAt(MatchingItem* f, Vec2 at) {
    auto& input = InputSystem::Of(world);
    Vec2 press = PressPoint(f);
    input.PointerDown(press.x, press.y);
    world.Step(1.0 / 60);
    // Turned off only after the press. The drag still begins and ends, so the drop is judged as
    // usual, but the follow step cannot pull the figure away from the spot set on the next line.
    f->draggable->canDrag = false;
    f->transform().SetPosition({at.x, at.y, 0});
    // Without this move the release would count as a tap and no drag would end. The finger's own
    // position does not matter for the drop, as the figure stays at `at`.
    input.PointerMove(press.x + 80, press.y + 80);
    world.Step(1.0 / 60);
    input.PointerUp(press.x + 80, press.y + 80);
    world.Step(1.0 / 60);
    f->draggable->canDrag = true;
  }
  // Drops the figure on its own silhouette and lets the snap finish.
  void Place(MatchingItem* f) {
    DropAt(f, TargetPoint(f->type));
    world.StepSeconds(0.15);
  }
  bool BlockerOn() const { return controller->touchBlockGO->activeSelf(); }

  // game must be declared before world, which refers into it. The controller is looked up in the
  // constructor body, once the scene is there.
  GameWorld game;
  World& world = game.world();
  MatchingController* controller = nullptr;
};

TEST(MatchingCameraTest, ATallScreenShowsTheFullWidthOfANineBySixteenOne) {
  struct Case {
    const char* device;
    float orthographicSize;
  };
  // A 9:16 screen of size 5 shows a half width of 5 * 9 / 16 = 2.8125. The tall phone needs 5 *
  // 146.25 * 9 / 1080 = 6.09375 to show the same, since 6.09375 * 1080 / 2340 = 2.8125. The tablet
  // keeps 5.
  for (Case c : {Case{"android-phone", 5}, Case{"android-phone-tall", 5 * (2340 / 16.0f) * (9 / 1080.0f)},
                 Case{"android-tablet", 5}}) {
    GameWorld game(MatchingLaunch(c.device));
    auto* camera = game->Find("Main Camera");
    Camera* main = Camera::Main(game.world());
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(main->orthographicSize, c.orthographicSize) << c.device;
  }
}

TEST(MatchingSetTest, OneSetIsChosenAtRandomAndItsSilhouettesTakeTheColoursInTurn) {
  std::set<std::string> chosen;
  for (unsigned long long seed = 1; seed <= 6; ++seed) {
    GameWorld game(MatchingLaunch("android-phone", seed));
    auto* controller = game->Find("MatchingController")->GetComponent<MatchingController>();
    GameObject* set = controller->chosenSet();
    ASSERT_NE(set, nullptr);
    chosen.insert(set->name());
    int active = 0;
    // Each activeSelf() adds 0 or 1, so the sum is the number of sets left on; the sets that were
    // not drawn must be off.
    for (auto& s : controller->setsT) active += s->activeSelf();
    EXPECT_EQ(active, 1);
    const auto& colours = set->transform().GetChild(0)->gameObject()->GetComponent<MatchingItem>()->silhouetteColors();
    for (int i = 0; i < set->transform().childCount(); ++i) {
      GameObject* piece = set->transform().GetChild(i)->gameObject();
      Color c = piece->Find(MatchingItem::kSilhouettePath)->GetComponent<SpriteRenderer>()->color;
      // The colour list holds strings such as "#FF6AAC" without alpha, while ToHex() includes it,
      // hence the added "FF" for opaque. The index wraps after six colours.
      EXPECT_EQ(c.ToHex(), colours[i % 6] + "FF") << i;
    }
  }
  // The six seeds are fixed, so this asks for at least three different names among six given
  // draws, not for luck on each run.
  EXPECT_GE(chosen.size(), 3u) << "the sets are drawn at random";
}

TEST(MatchingSetTest, WithOneSetAndOneLayoutEveryRoundUsesThemWithTheStartPointsInANewOrder) {
  GameWorld game;
  World& world = game.world();
  // Six points for a set of three: the surplus shows whether the figures are spread over all
  // points or only over the first three.
  const std::vector<Vec2> points{{-2, -1}, {0, -1}, {2, -1}, {-2, -3}, {0, -3}, {2, -3}};
  const int ids[] = {1, 2, 3};
  std::vector<matching_scene::FigureArt> art;
  for (int id : ids) art.push_back(matching_scene::LoadFigureArt(world.assets(), id, 64, 1.5f));
  // The lambda refers to the test's locals, so they must live as long as rounds are built from the
  // template. Sets and layouts are assigned inside it, which makes them available to the
  // controller when the finished object starts up.
  world.RegisterTemplate("Round", [&](World& w, GameObject& root) {
    GameObject* set = root.CreateChild("Set");
    for (int i = 0; i < 3; ++i)
      matching_scene::ApplyFigureArt(*matching_scene::BuildPiece(w, &set->transform(), ids[i], {i - 1.0f, 2}), art[i]);
    GameObject* layout = root.CreateChild("Points");
    for (Vec2 p : points) layout->CreateChild("Point")->transform().localPosition = {p.x, p.y, 0};
    auto* controller = root.AddComponent<MatchingController>();
    controller->setsT = {set};
    controller->springPointsArray = {layout};
    controller->itemsT = root.CreateChild("Items");
  });
  std::set<std::vector<int>> orders;
  for (int round = 0; round < 6; ++round) {
    auto* controller = world.Instantiate("Round")->GetComponent<MatchingController>();
    EXPECT_EQ(controller->chosenSet()->name(), "Set");
    // The template assigns no guide canvas. Hiding the guide is nevertheless the call that lays
    // the figures out, so the test can skip the wait for the balloon.
    controller->ActionHideGuide();
    world.StepSeconds(1.5);
    std::vector<int> order;  // the start point of each vehicle, in set order
    for (auto& f : controller->items()) {
      // Becomes the index of the point the figure rests on, and stays -1 if it rests on none. A
      // result such as {2, 0, 1} means the first vehicle took the third point.
      int at = -1;
      for (int i = 0; i < 6; ++i)
        if ((f->transform().position().xy() - points[i]).Length() < 1e-4f) at = i;
      EXPECT_GE(at, 0);
      EXPECT_LT(at, 3) << "the first three points serve a set of three";
      order.push_back(at);
    }
    // Three distinct indices for three figures mean that no two share a point.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 3u);
    orders.insert(order);
  }
  EXPECT_GE(orders.size(), 2u) << "shuffled each round";
}

TEST(MatchingSetTest, TheScenesSetsHoldEveryVehicleOnceInSetsOfThreeToSix) {
  // A multiset keeps duplicates. The total equal to kVehicleCount together with a count of 1 for
  // each id rules out both missing and repeated vehicles.
  std::multiset<int> ids;
  for (const auto& set : matching_scene::PuzzleSets()) {
    EXPECT_GE(set.pieces.size(), 3u);
    EXPECT_LE(set.pieces.size(), 6u);
    for (const auto& p : set.pieces) ids.insert(p.carId);
  }
  EXPECT_EQ(ids.size(), size_t(kVehicleCount));
  for (int id = 1; id <= kVehicleCount; ++id) EXPECT_EQ(ids.count(id), 1u) << id;
  // Each layout needs a point for each figure of the largest set, which has six.
  for (const auto& layout : matching_scene::StartLayouts()) EXPECT_GE(layout.size(), 6u);
}

TEST_F(MatchingRoundTest, TheGuideOpensWithMusicAndItsBalloonTaskLaysTheFiguresOutAfterThreePointSixSeconds) {
  // The start of the music serves as time zero. The 3.6 s in the test's name run from the end of
  // the fade: 0.1 s until the balloon and 3.5 s after it.
  const double started = SoundTime("matching");
  ASSERT_GE(started, 0) << "the round's music";
  auto* guideGroup = controller->canvasGuide->GetComponent<CanvasGroup>();
  world.StepSeconds(0.35);
  EXPECT_EQ(guideGroup->alpha, 1);
  ASSERT_TRUE(game.StepUntil([&] { return !controller->items().empty(); }, 6));
  // Shown over 0.3 s, the balloon 0.1 s later, then 3.5 s.
  EXPECT_NEAR(world.time().time - started, 3.9, 2.5 / 60);
  EXPECT_EQ(int(controller->items().size()), setSize());
  EXPECT_FALSE(guideGroup->interactable) << "the guide is closing";
}

TEST_F(MatchingRoundTest, TappingTheGuideEarlyLaysTheFiguresOutOnceAndTheBalloonTaskLeavesThem) {
  world.StepSeconds(0.4);
  Vec2 centre{world.device().width / 2.0f, world.device().height / 2.0f};
  // Press and release are both handed over before one step, so the tap is complete within a single
  // frame.
  InputSystem::Of(world).PointerDown(centre.x, centre.y);
  InputSystem::Of(world).PointerUp(centre.x, centre.y);
  world.Step(1.0 / 60);
  EXPECT_EQ(int(controller->items().size()), setSize());
  // Runs well past the 3.9 s mark at which the balloon task would lay the figures out by itself. A
  // second layout would double the children of itemsT and the snap targets.
  world.StepSeconds(5);
  EXPECT_EQ(controller->itemsT->transform().childCount(), setSize());
  EXPECT_EQ(int(controller->snapTargets().size()), setSize());
}

TEST_F(MatchingRoundTest, FiguresComeToRestAtShuffledStartPointsOfOneLayout) {
  LayOut();
  std::vector<std::vector<Vec2>> layouts;
  for (auto& l : controller->springPointsArray) {
    layouts.emplace_back();
    for (auto* p : l->transform().children()) layouts.back().push_back(p->position().xy());
  }
  int matchingLayouts = 0;
  for (auto& points : layouts) {
    bool all = true;
    for (MatchingItem* f : Figures()) {
      bool found = false;
      // Only the first setSize() points of a layout are compared, because the shuffle stays within
      // them. Reading points[i] relies on each layout having at least that many.
      for (int i = 0; i < setSize(); ++i) found |= (f->transform().position().xy() - points[i]).Length() < 1e-4f;
      all &= found;
    }
    matchingLayouts += all;
  }
  // Exactly one match shows both that the figures did not mix layouts and that no two layouts
  // share the same points for this set.
  EXPECT_EQ(matchingLayouts, 1);
  for (MatchingItem* f : Figures()) {
    EXPECT_EQ(f->GetComponent<SortingGroup>()->sortingOrder, MatchingItem::kOrderResting);
    EXPECT_NEAR(TiltOf(f->transform()), f->initialTiltDegrees(), 1e-3f);
  }
}

TEST_F(MatchingRoundTest, TouchingAFigureGrabsItUprightAndLettingGoTiltsItBack) {
  LayOut();
  MatchingItem* f = Figures()[0];
  auto& input = InputSystem::Of(world);
  Vec2 p = PressPoint(f);
  input.PointerDown(p.x, p.y);
  world.StepSeconds(0.15);
  EXPECT_EQ(SoundCount("matching_grab"), 1);
  EXPECT_EQ(f->GetComponent<SortingGroup>()->sortingOrder, MatchingItem::kOrderHeld);
  EXPECT_NEAR(TiltOf(f->transform()), 0, 1e-3f);
  input.PointerUp(p.x, p.y);
  world.StepSeconds(0.15);
  // A touch without a drag puts the figure back in the resting order. That differs from a drag
  // that misses, after which it stays in the held order.
  EXPECT_EQ(f->GetComponent<SortingGroup>()->sortingOrder, MatchingItem::kOrderResting);
  EXPECT_NEAR(TiltOf(f->transform()), f->initialTiltDegrees(), 1e-3f);
}

TEST_F(MatchingRoundTest, ADragWithTheFingerBelowTheSilhouetteLandsTheFigureOnIt) {
  LayOut();
  MatchingItem* f = Figures()[1];
  auto& input = InputSystem::Of(world);
  Vec2 press = PressPoint(f);
  // A dragged figure floats kLiftUnits above the finger, so the finger has to stop that far below
  // the silhouette for the figure to end up on it.
  Vec2 finger = Screen(TargetPoint(f->type) - Vec2{0, Draggable::kLiftUnits});
  input.PointerDown(press.x, press.y);
  world.Step(1.0 / 60);
  for (int i = 1; i <= 30; ++i) {
    Vec2 p = Vec2::Lerp(press, finger, i / 30.0f);
    input.PointerMove(p.x, p.y);
    world.Step(1.0 / 60);
  }
  for (int i = 0; i < 20; ++i) {  // the finger wobbles on the spot while the figure catches up
    // The figure follows on drag events only, so a finger at rest would leave it short. One pixel
    // to and fro makes each frame a move; after 20 of them about 0.7^20, or 0.0008, of the gap is
    // left.
    input.PointerMove(finger.x + (i % 2 ? 1 : -1), finger.y);
    world.Step(1.0 / 60);
  }
  input.PointerUp(finger.x, finger.y);
  world.StepSeconds(0.2);
  EXPECT_TRUE(f->draggable->isCorrect);
  EXPECT_LT((f->transform().position().xy() - TargetPoint(f->type)).Length(), 1e-4f) << "snapped onto it";
  EXPECT_EQ(SoundCount("matching_correct"), 1);
}

TEST_F(MatchingRoundTest, ADropExactlyAtTheSnapDistanceSnapsAndOneHundredthFartherDoesNot) {
  LayOut();
  // A figure whose silhouette has a float point exactly the snap distance above it.
  MatchingItem* near = nullptr;
  Vec2 t, exact;
  const float d = ShapeSnapTarget::kDefaultSnapDistance;
  for (MatchingItem* f : Figures()) {
    t = TargetPoint(f->type);
    float y = t.y + d;
    // t.y + d is rounded to a float, so the measured distance can miss d by a hair. The loop walks
    // down to neighbouring floats, up to eight tries, until the distance equals d exactly; if none
    // fits, the next figure is tried.
    for (int k = 0; k < 8 && !near; ++k, y = std::nextafter(y, t.y))
      if ((Vec2{t.x, y} - t).Length() == d) near = f, exact = {t.x, y};
    if (near) break;
  }
  ASSERT_NE(near, nullptr);
  // The search above used the default distance, so the test is only meaningful if this scene's
  // target has not been given another one.
  ASSERT_EQ(TargetOf(near->type)->snapDistance(), d);
  MatchingItem* far = Figures()[0] == near ? Figures()[1] : Figures()[0];
  DropAt(near, exact);
  world.StepSeconds(0.2);
  EXPECT_TRUE(near->draggable->isCorrect);
  EXPECT_LT((near->transform().position().xy() - t).Length(), 1e-4f);
  EXPECT_EQ(SoundCount("matching_correct"), 1);
  EXPECT_EQ(near->GetComponent<SortingGroup>()->sortingOrder, MatchingItem::kOrderResting);
  EXPECT_FALSE(near->gameObject()->Find(MatchingItem::kFigPath)->activeSelf()) << "placed figures lose their shadow";
  EXPECT_TRUE(near->gameObject()->Find(MatchingItem::kFigNoShadowPath)->activeSelf());

  Vec2 u = TargetPoint(far->type);
  DropAt(far, {u.x, u.y + d + 0.01f});
  world.StepSeconds(0.2);
  EXPECT_FALSE(far->draggable->isCorrect);
  EXPECT_EQ(SoundCount("matching_correct"), 1);
  EXPECT_NEAR(TiltOf(far->transform()), far->initialTiltDegrees(), 1e-3f) << "turned back to its tilt";
  // A missed drop turns the figure back but does not lower its sorting order, so it stays drawn
  // above the resting ones.
  EXPECT_EQ(far->GetComponent<SortingGroup>()->sortingOrder, MatchingItem::kOrderHeld) << "left where it was dropped";
}

TEST_F(MatchingRoundTest, AFigureOnAnotherVehiclesSilhouetteIsRefused) {
  LayOut();
  MatchingItem* f = Figures()[0];
  MatchingItem* other = Figures()[1];
  // The drop is at zero distance from a silhouette, so the refusal comes from the type and not
  // from the distance.
  DropAt(f, TargetPoint(other->type));
  world.StepSeconds(0.2);
  EXPECT_FALSE(f->draggable->isCorrect);
  EXPECT_EQ(SoundCount("matching_correct"), 0);
  EXPECT_NEAR(TiltOf(f->transform()), f->initialTiltDegrees(), 1e-3f);
  EXPECT_TRUE(f->gameObject()->Find(MatchingItem::kFigPath)->activeSelf()) << "keeps its shadow";
}

TEST_F(MatchingRoundTest, LiftingAPlacedFigureAwayKeepsTheRoundOpenUntilItIsBack) {
  LayOut();
  std::vector<MatchingItem*> figures = Figures();
  MatchingItem* lifted = figures[0];
  Place(lifted);
  EXPECT_TRUE(lifted->draggable->isCorrect);
  DropAt(lifted, {0, -3.5f});  // below the board, clear of the banner
  EXPECT_FALSE(lifted->draggable->isCorrect);
  // Starts at 1 to leave the lifted figure out. Had its isCorrect survived the second drop, the
  // last of these placements would complete the round.
  for (size_t i = 1; i < figures.size(); ++i) Place(figures[i]);
  world.StepSeconds(0.2);
  EXPECT_FALSE(BlockerOn());
  EXPECT_FALSE(controller->isClearing());
  Place(lifted);
  EXPECT_TRUE(BlockerOn()) << "the last placement starts the clearing show at once";
  EXPECT_TRUE(controller->isClearing());
}

TEST_F(MatchingRoundTest, TheClearingShowRunsOnTheGameClockAndLeavesForDrivingAfterSevenPointSevenSeconds) {
  LayOut();
  std::vector<MatchingItem*> figures = Figures();
  for (size_t i = 0; i + 1 < figures.size(); ++i) Place(figures[i]);
  // DropAt is used here instead of Place, which would run another 0.15 s and make the recorded
  // clearing time too late.
  DropAt(figures.back(), TargetPoint(figures.back()->type));
  const double cleared = world.time().time;
  ASSERT_TRUE(BlockerOn());
  std::set<std::string> types;
  for (MatchingItem* f : figures) types.insert(f->type);

  // No more touches reach the pieces.
  const int grabs = SoundCount("matching_grab");
  Vec2 p = PressPoint(figures[0]);
  InputSystem::Of(world).PointerDown(p.x, p.y);
  InputSystem::Of(world).PointerUp(p.x, p.y);
  world.Step(1.0 / 60);
  EXPECT_EQ(SoundCount("matching_grab"), grabs);

  ASSERT_TRUE(game.StepUntil([&] { return SoundCount("matching_complete") > 0; }, 3));
  EXPECT_NEAR(SoundTime("matching_complete") - cleared, 1.2, 1.5 / 60);

  auto* completeGroup = controller->canvasComplete->GetComponent<CanvasGroup>();
  // Stepping to a mark counted from `cleared`, not by a fixed amount, keeps the rounding of
  // earlier steps from adding up. The mark at 1.95 s lies just after the fade ends at 1.9 s.
  world.StepSeconds(cleared + 1.95 - world.time().time);
  EXPECT_EQ(completeGroup->alpha, 1) << "shown at 1.8 s with a 0.1 s fade";
  world.StepSeconds(cleared + 4.55 - world.time().time);
  EXPECT_LT(completeGroup->alpha, 1) << "hiding from 4.3 s";
  auto* gm = GameManager::Instance();
  world.StepSeconds(cleared + 4.65 - world.time().time);
  ASSERT_EQ(gm->carIds.size(), 3u);
  EXPECT_EQ(std::set<std::string>(gm->carIds.begin(), gm->carIds.end()).size(), 3u) << "three different figures";
  for (auto& id : gm->carIds) EXPECT_TRUE(types.count(id)) << id;

  // The first id drives off first, the second 0.3 s later (each after its 1.2 s wobble).
  auto figureX = [&](const std::string& type) {
    for (MatchingItem* f : figures)
      if (f->type == type) return f->gameObject()->Find(MatchingItem::kFigNoShadowPath)->transform().position().x;
    return 0.0f;
  };
  const float firstX = figureX(gm->carIds[0]), secondX = figureX(gm->carIds[1]);
  // At 6.0 s after clearing, the first figure has finished its wobble at 5.8 s and driven for 0.2
  // s at 10 units per second, about 2 units. The second started at 4.9 s and wobbles until 6.1 s,
  // which turns it without moving it, so its x can be compared exactly.
  world.StepSeconds(cleared + 4.6 + 1.2 + 0.2 - world.time().time);
  EXPECT_LT(figureX(gm->carIds[0]), firstX - 1);
  EXPECT_EQ(figureX(gm->carIds[1]), secondX);

  auto loadingAlpha = [&] { return gm->canvasLoading->GetComponent<CanvasGroup>()->alpha; };
  ASSERT_EQ(loadingAlpha(), 0);
  // Waits for the loading canvas to be fully opaque; the driving scene is only awaited after that,
  // and by then the matching scene must be gone.
  ASSERT_TRUE(game.StepUntil([&] { return loadingAlpha() == 1; }, 5));
  EXPECT_NEAR(world.time().time - cleared, 7.7, 1.5 / 60) << "GoToDriving";
  ASSERT_TRUE(game.StepUntil([&] { return GameManager::AlreadyLoadSceneByPrefix("Driving"); }, 5));
  EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Matching"));
}

TEST_F(MatchingRoundTest, TheBackButtonLeavesForTheTitleWithTheCancelSound) {
  // At this point the guide is still open, as it closes by itself only after about 3.9 s. The
  // button must therefore take the tap while the guide is shown.
  world.StepSeconds(0.5);
  Vec2 p;
  GameObject* back = world.Find("BackButton");
  auto corners = back->GetComponent<RectTransform>()->GetScreenCorners();
  // Corners 0 and 2 lie diagonally opposite, so their mean is the centre of the button on the
  // screen.
  p = (corners[0] + corners[2]) * 0.5f;
  InputSystem::Of(world).PointerDown(p.x, p.y);
  InputSystem::Of(world).PointerUp(p.x, p.y);
  world.Step(1.0 / 60);
  EXPECT_EQ(SoundCount("button_cancel"), 1);
  ASSERT_TRUE(game.StepUntil([&] { return GameManager::AlreadyLoadSceneByPrefix("Title"); }, 5));
  EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Matching"));
}

}  // namespace
