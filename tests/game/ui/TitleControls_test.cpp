// The title screen's controls: the on/off switch, the check box and the
// press feedback of ordinary buttons, in a running game so that their
// sounds go through the sound-effect setting.
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/scenes/SceneKit.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/UguiBtnToggle.h"
#include "game/ui/UguiCheckToggle.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using Kavuri::Helper::Line::ButtonAnimation;
using Kavuri::Pondra::GameManager;
using Kavuri::Pondra::UguiBtnToggle;
using Kavuri::Pondra::UguiCheckToggle;
namespace kit = Kavuri::Pondra::kit;

namespace {

// Puts the title screen's switch, check box and animated button on a canvas layer of their own in
// a running game, then compares what they play, report and look like. Sounds are read from the
// game's trace: a test takes Mark() before acting and asks EffectsSince for what followed, while
// callbacks are recorded in a list or a counter. Timing is counted in frames of a sixtieth of a
// second, so 6 frames are 0.1 s. The button tests reuse this fixture and add their buttons to the
// same layer.
class TitleControlsTest : public ::testing::Test {
protected:
  TitleControlsTest() {
    game.StepSeconds(2);  // the title is up and its music started
    gm = GameManager::Instance();
    layer = kit::Canvas(game.world(), "TestLayer", 90, nullptr);
  }

  // Effects played since the mark, by id.
  size_t Mark() const { return game.TraceOf("sound").size(); }
  // The mark is an index into the trace already filtered to sound events, so it must come from
  // Mark() and not from the full trace. Sound events other than se_play are skipped; the order of
  // the rest is kept.
  std::vector<std::string> EffectsSince(size_t mark) const {
    std::vector<std::string> ids;
    auto sounds = game.TraceOf("sound");
    for (size_t i = mark; i < sounds.size(); ++i)
      if (sounds[i]["op"] == "se_play") ids.push_back(sounds[i]["id"]);
    return ids;
  }

  // A switch as the settings page has it: track, labels, handle and its highlight.
  UguiBtnToggle* MakeSwitch() {
    Image* track = kit::Image(layer, "Switch", nullptr, {0, 0}, {300, 124});
    GameObject* object = track->gameObject();
    GameObject* on = kit::Label(object, "TextOn", "ON", 30, Color::Black(), {60, 0}, {100, 60})->gameObject();
    textOn = kit::Label(on, "TextOnYellow", "ON", 30, Color::White(), {0, 0}, {100, 60})->gameObject()->AddComponent<CanvasGroup>();
    Image* handleImage = kit::Image(object, "Handle", nullptr, {82, 0}, {120, 120});
    handle = RectTransform::Of(*handleImage->gameObject());
    handleOn = kit::Image(handleImage->gameObject(), "HandleOn", nullptr, {0, 0}, {120, 120})
                   ->gameObject()
                   ->AddComponent<CanvasGroup>();
    // The toggle gets no pointers to the labels or the handle, so it depends on the hierarchy
    // built above being in place.
    auto* toggle = object->AddComponent<UguiBtnToggle>();
    toggle->onChange.Add([this](bool v) { changes.push_back(v); });
    return toggle;
  }

  // Corners 0 and 2 are opposite, so their mean is the centre in screen pixels, the space in which
  // Press feeds the input.
  Vec2 CentreOf(GameObject* object) {
    auto corners = RectTransform::Of(*object)->GetScreenCorners();
    return (corners[0] + corners[2]) * 0.5f;
  }

  void Press(GameObject* object, PointerButton button) {
    Vec2 p = CentreOf(object);
    auto& input = InputSystem::Of(game.world());
    input.PointerDown(p.x, p.y, button);
    // Down and up fall in different frames, and the last frame lets the release take effect before
    // the test looks at the result.
    game.StepFrames(1);
    input.PointerUp(p.x, p.y);
    game.StepFrames(1);
  }

  testing_support::GameWorld game;
  GameManager* gm = nullptr;
  GameObject* layer = nullptr;
  RectTransform* handle = nullptr;
  CanvasGroup* handleOn = nullptr;
  CanvasGroup* textOn = nullptr;
  std::vector<bool> changes;
};

TEST_F(TitleControlsTest, ASilentSetUpMovesTheHandleWithoutSoundOrCallback) {
  UguiBtnToggle* toggle = MakeSwitch();
  size_t mark = Mark();
  toggle->ToOn(false);
  game.StepFrames(2);
  // Two frames are 0.033 s, too short for the 0.1 s slide, so reaching the exact end position
  // shows that the silent form jumps.
  EXPECT_EQ(handle->anchoredPosition().x, UguiBtnToggle::kHandleOnX);
  EXPECT_EQ(handleOn->alpha, 1);
  EXPECT_EQ(textOn->alpha, 1);
  toggle->ToOff(false);
  game.StepFrames(2);
  EXPECT_EQ(handle->anchoredPosition().x, UguiBtnToggle::kHandleOffX);
  EXPECT_EQ(handleOn->alpha, 0);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(EffectsSince(mark).empty());
  EXPECT_TRUE(changes.empty());
}

TEST_F(TitleControlsTest, AUserChangeClicksSlidesForATenthOfASecondAndReportsOnce) {
  UguiBtnToggle* toggle = MakeSwitch();
  toggle->ToOn(false);
  game.StepFrames(2);
  size_t mark = Mark();
  toggle->ToOff(true);
  EXPECT_EQ(EffectsSince(mark), std::vector<std::string>{"button_toggle"});
  EXPECT_EQ(changes, std::vector<bool>{false});
  game.StepFrames(3);
  float halfway = handle->anchoredPosition().x;
  // On lies left of off and the two are about equally far from 0, so a linear slide passes 0 after
  // 3 of its 6 frames.
  EXPECT_GT(halfway, UguiBtnToggle::kHandleOnX);
  EXPECT_LT(halfway, UguiBtnToggle::kHandleOffX);
  EXPECT_NEAR(halfway, 0, 1) << "linear: half way after half the time";
  game.StepFrames(3);
  EXPECT_EQ(handle->anchoredPosition().x, UguiBtnToggle::kHandleOffX);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(TitleControlsTest, TurningOnASwitchThatIsOnStillClicksAndReports) {
  UguiBtnToggle* toggle = MakeSwitch();
  size_t mark = Mark();
  // A new switch is already on. onChange reports the request and not a difference, so listeners
  // must cope with getting the value they already have.
  toggle->ToOn(true);
  EXPECT_EQ(EffectsSince(mark), std::vector<std::string>{"button_toggle"});
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(TitleControlsTest, TheClickComesBeforeTheChangeSoTurningSoundsOnIsSilent) {
  UguiBtnToggle* toggle = MakeSwitch();
  // This listener runs beside the recorder from MakeSwitch and writes the very setting that
  // decides whether the next click is heard.
  toggle->onChange.Add([this](bool on) { gm->set_isSEOn(on); });
  size_t mark = Mark();
  toggle->ToOff(true);  // heard: sounds were still on
  toggle->ToOn(true);   // not heard: sounds were still off
  EXPECT_EQ(EffectsSince(mark), std::vector<std::string>{"button_toggle"});
  EXPECT_TRUE(gm->isSEOn());
}

TEST_F(TitleControlsTest, OnlyThePrimaryButtonTogglesTheSwitch) {
  UguiBtnToggle* toggle = MakeSwitch();
  Press(toggle->gameObject(), PointerButton::Right);
  Press(toggle->gameObject(), PointerButton::Middle);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(changes.empty());
  // The same press with the left button works, which shows that the two before it were aimed at
  // the right spot and were turned down for their button.
  Press(toggle->gameObject(), PointerButton::Left);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(changes, std::vector<bool>{false});
}

TEST_F(TitleControlsTest, TheCheckBoxSoundsAndReportsOnlyForUserChanges) {
  Image* box = kit::Image(layer, "Check", nullptr, {0, 0}, {120, 120});
  GameObject* mark = kit::Image(box->gameObject(), "Checked", nullptr, {0, 0}, {120, 120})->gameObject();
  auto* check = box->gameObject()->AddComponent<UguiCheckToggle>();
  std::vector<bool> seen;
  check->onChange.Add([&](bool v) { seen.push_back(v); });

  size_t before = Mark();
  // Unlike the switch's, these calls stay silent even with true; sound and callback come from
  // ChangeToOn, and a left press reports as well.
  check->ToOff(true);
  EXPECT_FALSE(mark->activeSelf());
  check->ToOn(true);
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_TRUE(EffectsSince(before).empty());
  EXPECT_TRUE(seen.empty());

  // The box is on already, and the user path still sounds and reports.
  check->ChangeToOn();
  EXPECT_EQ(EffectsSince(before), std::vector<std::string>{"button_main"});
  EXPECT_EQ(seen, std::vector<bool>{true});

  Press(box->gameObject(), PointerButton::Right);
  EXPECT_TRUE(check->IsOn());
  Press(box->gameObject(), PointerButton::Left);
  EXPECT_FALSE(check->IsOn());
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// ---------------------------------------------------------------- press feedback

class ButtonAnimationTest : public TitleControlsTest {
protected:
  ButtonAnimationTest() {
    image = kit::Image(layer, "Button", nullptr, {0, 0}, {200, 200});
    button = image->gameObject()->AddComponent<ButtonAnimation>();
    button->callBack.Add([this] { ++actions; });
    game.StepFrames(1);  // its first frame
  }
  float ScaleY() const { return image->transform().localScale.y; }

  Image* image = nullptr;
  ButtonAnimation* button = nullptr;
  int actions = 0;
};

TEST_F(ButtonAnimationTest, APressClicksSquashesAndActsAfterTheAnimation) {
  size_t mark = Mark();
  button->pushButton();
  EXPECT_EQ(EffectsSince(mark), std::vector<std::string>{"button_main"});
  EXPECT_EQ(actions, 0);
  game.StepFrames(6);  // 0.1 s
  EXPECT_NEAR(ScaleY(), 0.9f, 1e-4f) << "full squash at 0.1 s";
  EXPECT_LT(image->color.r, 0.86f) << "grey at 0.1 s";
  game.StepFrames(6);  // 0.2 s
  EXPECT_EQ(ScaleY(), 1.0f);
  EXPECT_EQ(image->color.r, 1.0f);
  // The counts add up from the push: 20 frames are 0.333 s and 22 are 0.367 s, which brackets the
  // action at 0.35 s without relying on its exact frame.
  game.StepFrames(8);  // 0.333 s
  EXPECT_EQ(actions, 0);
  game.StepFrames(2);  // 0.367 s
  EXPECT_EQ(actions, 1) << "the action at 0.35 s";
  game.StepSeconds(1);
  EXPECT_EQ(actions, 1);
}

TEST_F(ButtonAnimationTest, ASecondPressWithinHalfASecondIsIgnoredEntirely) {
  button->pushButton();
  // 0.4 s lies between the action at 0.35 s and the end of the lock at 0.5 s, so the next push
  // meets a finished action but a locked button.
  game.StepFrames(24);  // 0.4 s: the first action has run
  size_t mark = Mark();
  button->pushButton();
  game.StepFrames(2);
  EXPECT_TRUE(EffectsSince(mark).empty());
  EXPECT_EQ(ScaleY(), 1.0f) << "no second squash";
  game.StepFrames(6);  // 0.53 s: the lock is gone
  EXPECT_FALSE(button->isLocked());
  button->pushButton();
  game.StepSeconds(1);
  // The mark predates both later pushes, so the single sound belongs to the third push; the
  // ignored one added neither sound nor action.
  EXPECT_EQ(EffectsSince(mark), std::vector<std::string>{"button_main"});
  EXPECT_EQ(actions, 2);
}

TEST_F(ButtonAnimationTest, AnActionOnPushRunsAtOnceAndOnlyThen) {
  button->callBackOnPush = true;
  button->pushButton();
  EXPECT_EQ(actions, 1);
  // The usual 0.35 s passes within this second, so a count still at 1 shows that the early call
  // replaces the delayed one.
  game.StepSeconds(1);
  EXPECT_EQ(actions, 1);
}

TEST_F(ButtonAnimationTest, WithoutTheColourChangeOnlyTheSquashPlaysAndAMutedButtonIsSilent) {
  button->chageColor = false;
  button->muteBtnSE = true;
  // A colour other than white also exposes a tint that is put back to white instead of to the
  // image's own colour.
  image->color = Color(0.5f, 0.6f, 0.7f, 1);
  size_t mark = Mark();
  button->pushButton();
  game.StepFrames(6);
  EXPECT_EQ(image->color, Color(0.5f, 0.6f, 0.7f, 1));
  EXPECT_NEAR(ScaleY(), 0.9f, 1e-4f);
  EXPECT_TRUE(EffectsSince(mark).empty());
}

TEST_F(ButtonAnimationTest, TheHighlightPulsesOnlyWhenAskedAndGiven) {
  auto makeHighlight = [&](const std::string& name, int repeatFade, bool give) {
    Image* face = kit::Image(layer, name, nullptr, {0, 0}, {100, 100});
    GameObject* glow = kit::Image(face->gameObject(), "Glow", nullptr, {0, 0}, {100, 100})->gameObject();
    auto* group = glow->AddComponent<CanvasGroup>();
    auto* animation = face->gameObject()->AddComponent<ButtonAnimation>();
    animation->repeatFade = repeatFade;
    if (give) animation->repeatFadeTransform = glow;
    return group;
  };
  CanvasGroup* pulsing = makeHighlight("Pulsing", 1, true);
  CanvasGroup* zero = makeHighlight("Zero", 0, true);
  CanvasGroup* none = makeHighlight("NoTarget", 1, false);
  game.StepFrames(1);
  game.StepSeconds(1);
  EXPECT_NEAR(pulsing->alpha, ButtonAnimation::kPulseAlpha, 1e-4f) << "down to 0.2 in a second";
  game.StepSeconds(1);
  EXPECT_NEAR(pulsing->alpha, 1, 1e-4f) << "and back, as a yoyo";
  // The pulse takes 2 s there and back, so after 12.5 s it is 0.5 s into its seventh round, away
  // from the alpha of 1 where rounds meet.
  game.StepSeconds(10.5);
  EXPECT_LT(pulsing->alpha, 0.9f) << "endless";
  EXPECT_EQ(zero->alpha, 1);
  EXPECT_EQ(none->alpha, 1);
}

}  // namespace
