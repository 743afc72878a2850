// Matching pieces and snap targets: the two modes, the silhouette colours,
// the tilt, the fly-in, grab and leave, the flash and the drive, the
// sequences' lifetime, and when a drop is close enough to snap.
#include "engine/backends/Backend.h"
#include "engine/core/World.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"
#include "game/scenes/MatchingSets.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace Kavuri::Pondra;

namespace {

// Compares each axis by itself with a tolerance of 1e-5, so a failure shows which axis is off.
// `what` is added to the message.
void ExpectNear(Vec3 a, Vec3 b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Degrees about z in (-180, 180].
float TiltOf(const Transform& t) {
  float z = t.eulerAngles().z;
  return z > 180 ? z - 360 : z;
}

class MatchingItemTest : public ::testing::Test {
protected:
  // The art is loaded once here and reused by each piece a test makes; MakePiece reads it when the
  // template is built, so it has to be ready first.
  MatchingItemTest() {
    InstallEngineServices(world);
    art = matching_scene::LoadFigureArt(testing_support::SourceAssets(), 9, 96, 2.0f);
  }

  // Built as a scene builds it: the creation hooks run once the piece is whole.
  MatchingItem* MakePiece(Vec2 at = {1, 2}) {
    // Registers the template anew on each call so that `at` can differ. `at` is copied into the
    // lambda, since the parameter is gone once MakePiece returns.
    world.RegisterTemplate("Piece", [this, at](World& w, GameObject& root) {
      matching_scene::ApplyFigureArt(*matching_scene::BuildPiece(w, &root.transform(), 9, at), art);
    });
    GameObject* holder = world.Instantiate("Piece");
    // The template root is only a holder; the piece is its first child, so the template must not
    // create anything before it.
    return holder->transform().GetChild(0)->gameObject()->GetComponent<MatchingItem>();
  }
  bool Active(MatchingItem* item, const char* path) { return item->gameObject()->Find(path)->activeSelf(); }
  // The flash is drawn by a renderer of its own on a child of the figure, which is why a flash can
  // be checked apart from the figure's own colour.
  SpriteRenderer* Overlay(MatchingItem* item, const char* figure) {
    return item->gameObject()->Find(figure)->Find(MatchingItem::kFlashChild)->GetComponent<SpriteRenderer>();
  }
  // Takes a time on the world's clock, not a duration. Tests that start an animation before any
  // step can read its schedule directly as these times, and the marks must be given in rising
  // order.
  void StepTo(double seconds) { world.StepSeconds(seconds - world.time().time); }

  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
  matching_scene::FigureArt art;
};

// One row states the piece's expected state: which of the four pictures are active, which
// components are enabled, and the sorting order. `item` says whether SetModeItem is called;
// without it the row describes what creation alone leaves behind.
struct ModeCase {
  const char* name;
  bool item;
  bool fig, figNoShadow, silhouette, emboss;
  bool snapTarget, collider, draggable;
  int order;
};
// Test names and failure messages show the case by its name.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class MatchingItemModeTest : public MatchingItemTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MatchingItemModeTest, EachModeShowsItsPicturesAndSwitchesItsParts) {
  const ModeCase& c = GetParam();
  MatchingItem* item = MakePiece();
  if (c.item) item->SetModeItem();
  EXPECT_EQ(Active(item, MatchingItem::kFigPath), c.fig);
  EXPECT_EQ(Active(item, MatchingItem::kFigNoShadowPath), c.figNoShadow);
  EXPECT_EQ(Active(item, MatchingItem::kSilhouettePath), c.silhouette);
  EXPECT_EQ(Active(item, MatchingItem::kEmbossPath), c.emboss);
  // A silhouette accepts drops but has no active collider or drag, so it cannot be picked up; a
  // figure is the reverse. If both parts were on, a figure could serve as a target as well.
  EXPECT_EQ(item->GetComponent<ShapeSnapTarget>()->enabled(), c.snapTarget);
  EXPECT_EQ(item->GetComponent<Collider2D>()->enabled(), c.collider);
  EXPECT_EQ(item->GetComponent<Draggable>()->enabled(), c.draggable);
  EXPECT_EQ(item->GetComponent<SortingGroup>()->sortingOrder, c.order);
}

INSTANTIATE_TEST_SUITE_P(Modes, MatchingItemModeTest,
                         ::testing::Values(ModeCase{"NewPieceIsASilhouette", false, false, false, true, true, true,
                                                    false, false, 1},
                                           ModeCase{"Item", true, true, false, false, false, false, true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchingItemTest, ANewPieceHandsItsTypeOnAndDrawsItsOwnTiltWithinTenDegrees) {
  // Each bound starts at the opposite end of the range, so the first tilt drawn replaces both.
  float lowest = 10, highest = -10;
  for (int i = 0; i < 24; ++i) {
    MatchingItem* item = MakePiece();
    EXPECT_EQ(item->type, "9");
    EXPECT_EQ(item->GetComponent<Draggable>()->type, "9");
    EXPECT_EQ(item->GetComponent<ShapeSnapTarget>()->type, "9");
    lowest = std::min(lowest, item->initialTiltDegrees());
    highest = std::max(highest, item->initialTiltDegrees());
  }
  EXPECT_GE(lowest, -10);
  EXPECT_LE(highest, 10);
  // If the draws are even over -10 to 10, the chance that none of 24 falls below -3 is 0.65^24,
  // about 3 in 100,000.
  EXPECT_LT(lowest, -3) << "tilts are drawn both ways";
  EXPECT_GT(highest, 3);
}

TEST_F(MatchingItemTest, SilhouetteColoursComeFromTheSixHtmlColoursAndRepeatEverySix) {
  struct Case {
    int index;
    Color expected;
  };
  // Index 6 expects the same colour as index 0, which shows the wrap after six entries. The
  // tolerance of 1e-3 is finer than one 8-bit colour step, about 0.0039.
  for (const Case& c : {Case{0, Color(1, 0x6A / 255.0f, 0xAC / 255.0f)}, Case{1, Color(0, 0x92 / 255.0f, 0x45 / 255.0f)},
                        Case{2, Color(0x29 / 255.0f, 0x41 / 255.0f, 0xE2 / 255.0f)},
                        Case{5, Color(0xCA / 255.0f, 0, 0)}, Case{6, Color(1, 0x6A / 255.0f, 0xAC / 255.0f)}}) {
    MatchingItem* item = MakePiece();
    item->SetSilhouetteColor(c.index);
    Color got = item->gameObject()->Find(MatchingItem::kSilhouettePath)->GetComponent<SpriteRenderer>()->color;
    EXPECT_NEAR(got.r, c.expected.r, 1e-3f) << c.index;
    EXPECT_NEAR(got.g, c.expected.g, 1e-3f) << c.index;
    EXPECT_NEAR(got.b, c.expected.b, 1e-3f) << c.index;
    EXPECT_EQ(got.a, 1) << c.index;
  }
  EXPECT_EQ(MakePiece()->silhouetteColors()[0], "#FF6AAC");
}

TEST_F(MatchingItemTest, TintingAPieceWithoutASilhouetteOnlyLogs) {
  // This object has no child pictures at all. The call must come back normally and leave exactly
  // one line with the text below in the log.
  GameObject* bare = world.CreateObject("Bare");
  auto* item = bare->AddComponent<MatchingItem>();
  item->SetSilhouetteColor(0);
  EXPECT_EQ(tw.log().Count("hogenull"), 1);
}

TEST_F(MatchingItemTest, AFigureFliesInFromFourTimesItsDestinationShrinkingFromOnePointThree) {
  MatchingItem* item = MakePiece();
  item->SetModeItem();
  const Vec3 to{1.5f, -2.0f, 0};
  item->AppearWithAnimation(to);
  // Checked before any step: the call itself puts the figure at the start of its flight, here (6,
  // -8), so it is not seen at its destination first.
  ExpectNear(item->transform().position(), to * 4);
  EXPECT_EQ(item->transform().localScale, Vec3(1.3f, 1.3f, 1.3f));
  EXPECT_NEAR(TiltOf(item->transform()), item->initialTiltDegrees(), 1e-3f);
  world.StepSeconds(0.5);
  Vec3 mid = item->transform().position();
  // The limits are wide because the delay varies. With the longest delay, 0.3 s, the figure has
  // been moving for only 0.2 s, yet it must have left y = -8.
  EXPECT_LT(mid.y, 0);
  EXPECT_GT(mid.y, -8);
  world.StepSeconds(0.85);  // the delay is at most 0.3 s, the flight 1 s
  ExpectNear(item->transform().position(), to);
  EXPECT_EQ(item->transform().localScale, Vec3(1, 1, 1));
}

TEST_F(MatchingItemTest, AGrabbedFigureTurnsUprightAndTurnsBackToItsOwnTiltWhenLeft) {
  MatchingItem* item = MakePiece();
  item->SetModeItem();
  item->AppearWithAnimation({0, 0, 0});
  // Waits out the fly-in, at most 1.3 s, so that it no longer acts on the figure when the grab
  // turns it.
  world.StepSeconds(1.4);
  item->RotateWithGrab();
  world.StepSeconds(0.12);
  EXPECT_NEAR(TiltOf(item->transform()), 0, 1e-3f);
  item->RotateWithLeave();
  world.StepSeconds(0.12);
  EXPECT_NEAR(TiltOf(item->transform()), item->initialTiltDegrees(), 1e-3f);
}

TEST_F(MatchingItemTest, AFlashTurnsBothFiguresWhiteAfterItsDelayHoldsAndFadesBack) {
  MatchingItem* item = MakePiece();
  item->SetModeItem();
  item->DoFlushAnimation(0.2f);
  SpriteRenderer* withShadow = Overlay(item, MatchingItem::kFigPath);
  SpriteRenderer* without = Overlay(item, MatchingItem::kFigNoShadowPath);
  // The clock still stood at 0 when the flash was started, so its delay ends at 0.2 s on this
  // clock. The marks fall before that, in the white hold, during the fade and after the end.
  StepTo(0.1);
  EXPECT_EQ(withShadow->color.a, 0) << "not before its delay";
  StepTo(0.25);
  EXPECT_EQ(withShadow->color, Color::White());
  EXPECT_EQ(without->color, Color::White());
  StepTo(0.47);
  EXPECT_GT(without->color.a, 0);
  EXPECT_LT(without->color.a, 1);
  StepTo(0.7);
  EXPECT_EQ(withShadow->color.a, 0);
  EXPECT_EQ(without->color.a, 0);
  EXPECT_FALSE(item->flashSequence().IsActive()) << "killed on completion";
  EXPECT_FALSE(item->flashNoShadowSequence().IsActive());
  EXPECT_EQ(item->GetComponent<MatchingItem>()->gameObject()->Find(MatchingItem::kFigPath)
                ->GetComponent<SpriteRenderer>()->color,
            Color::White())
      << "the figure keeps its own colours";
}

TEST_F(MatchingItemTest, FlashingTwiceStartsTwoMoreSequencesAndKeepsTheLatest) {
  MatchingItem* item = MakePiece();
  item->DoFlushAnimation(1);
  // The handle is copied first, because the second call replaces the one the item keeps. The
  // earlier sequence is not stopped and runs on beside the new one.
  Sequence first = item->flashSequence();
  item->DoFlushAnimation(1);
  EXPECT_TRUE(first.IsActive());
  EXPECT_TRUE(item->flashSequence().IsActive());
  EXPECT_TRUE(item->flashNoShadowSequence().IsActive());
  EXPECT_FALSE(item->flashSequence() == first);
}

TEST_F(MatchingItemTest, TheDriveWobblesTheShadowlessFigureThenMovesItTwentyFiveUnitsLeft) {
  MatchingItem* item = MakePiece({1, 2});
  item->SetModeItem();
  // The drive acts on the picture without a shadow, so that one has to be showing. No fly-in has
  // run either, so the piece stands upright and the child's angle is the wobble alone.
  item->SetItemShadow(false);
  Transform& figure = item->gameObject()->Find(MatchingItem::kFigNoShadowPath)->transform();
  const float startX = figure.position().x;
  item->DoDriveAnimation();
  struct Step {
    double at;
    float angle;
  };
  // The samples lie 0.15 s apart, each at a moment when a turn has finished and the angle is held.
  // Six swings alternate between 5 and -5 before the figure comes upright again, and x must not
  // change until then.
  for (Step s : {Step{0.08, 0}, Step{0.22, 5}, Step{0.37, -5}, Step{0.52, 5}, Step{0.67, -5}, Step{0.82, 5},
                 Step{0.97, -5}, Step{1.12, 0}}) {
    StepTo(s.at);
    EXPECT_NEAR(TiltOf(figure), s.angle, 1e-3f) << s.at;
    EXPECT_EQ(figure.position().x, startX) << s.at;
  }
  // The drive starts at 1.2 s and takes 2.5 s, so half of it is 1.25 s and 12.5 units. At 10 units
  // per second the tolerance of 0.2 allows for a little over one frame.
  StepTo(1.2 + 1.25);
  EXPECT_NEAR(figure.position().x, startX - 12.5f, 0.2f) << "linear drive";
  StepTo(3.8);
  EXPECT_FLOAT_EQ(figure.position().x, startX - 25);
  ExpectNear(item->transform().position(), Vec3(1, 2, 0), "only the figure child moves");
  EXPECT_FALSE(item->driveSequence().IsActive());
}

TEST_F(MatchingItemTest, ACopyOfAPieceDoesNotOwnTheOriginalsSequences) {
  MatchingItem* original = MakePiece();
  original->DoFlushAnimation(2);
  original->DoDriveAnimation();
  // The handles are taken before cloning, so they can still be asked about after the objects that
  // started them are gone.
  Sequence flash = original->flashSequence(), drive = original->driveSequence();
  GameObject* copy = world.Clone(*original->gameObject());
  // If the copy took over the same handles, destroying it would end the animations of the
  // original, which is still in use.
  EXPECT_FALSE(copy->GetComponent<MatchingItem>()->flashSequence() == flash);
  world.Destroy(copy);
  world.StepFrames(2);
  EXPECT_TRUE(flash.IsActive());
  EXPECT_TRUE(drive.IsActive());
  world.Destroy(original->gameObject());
  // The flash still has most of its 2 s delay ahead and the drive most of its 3.7 s, so after
  // these few frames only the destruction can have ended them.
  world.StepFrames(2);
  EXPECT_FALSE(flash.IsActive()) << "a destroyed piece's sequences end with it";
  EXPECT_FALSE(drive.IsActive());
}

class ShapeSnapTargetTest : public MatchingItemTest {};

TEST_F(ShapeSnapTargetTest, ADropExactlyAtTheSnapDistanceSnapsAndOneHundredthFartherDoesNot) {
  auto* target = MakePiece({0.5f, -2.0f})->GetComponent<ShapeSnapTarget>();
  ASSERT_EQ(target->snapDistance(), 0.6f);
  const Vec2 exact{0.5f + 0.6f, -2.0f};
  // Guards the test's own numbers: 0.5f + 0.6f is rounded, and without this check the boundary
  // case could quietly lie on either side of the limit.
  ASSERT_EQ((exact - Vec2{0.5f, -2.0f}).Length(), 0.6f) << "the test point lies exactly at the distance";
  struct Case {
    Vec2 point;
    bool snaps;
  };
  // The last case is off by 0.43 on both axes. Each is below 0.6, but the distance is about 0.608,
  // so the snap area has to be a circle and not a square.
  for (const Case& c : {Case{{0.5f, -2.0f}, true}, Case{exact, true}, Case{{0.5f, -2.0f + 0.59f}, true},
                        Case{{0.5f + 0.61f, -2.0f}, false}, Case{{0.5f, -2.0f - 0.61f}, false},
                        Case{{0.5f + 0.43f, -2.0f + 0.43f}, false}}) {
    EXPECT_EQ(target->NeedSnap(c.point), c.snaps) << c.point.x << ", " << c.point.y;
  }
}

TEST_F(ShapeSnapTargetTest, TheSnapPointIsTheTargetsOwnPositionWhateverTheDrop) {
  auto* target = MakePiece({0.5f, -2.0f})->GetComponent<ShapeSnapTarget>();
  // Even (100, 100) yields the target's position. GetSnapPoint does not judge the distance, so
  // whether to snap at all has to be asked of NeedSnap.
  for (Vec2 p : {Vec2{0, 0}, Vec2{0.7f, -2.1f}, Vec2{100, 100}}) EXPECT_EQ(target->GetSnapPoint(p), Vec2(0.5f, -2.0f));
}

}  // namespace
