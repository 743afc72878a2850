// The title controller: the start button's pulse and shine, the announcement
// on the first frame, the settings handlers, the share panel and the way out
// to the matching game.
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RenderSystem.h"
#include "engine/ui/Text.h"
#include "game/core/SoundManager.h"
#include "game/title/CommonDialog.h"
#include "game/ui/UguiBtnToggle.h"
#include "game/ui/UguiCanvasSettings.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace title_test;
using Dialog = Kavuri::Helper::CommonDialog::CommonDialog;
using Record = Dialog::CommonDialogSettings;
using Kavuri::Pondra::GameManager;
using Kavuri::Pondra::UguiCanvasSettings;

namespace {

// The backslash-n inside the raw string reaches the JSON parser as two characters and is decoded
// there, so the caption on screen has a real line break. The tests compare it with an ordinary
// literal for that reason.
const std::string kTwoButtons =
    R"({"isDisplay": true, "caption": "おしらせ\nです", "button1Text": "とじる", "button2Text": "みる",)"
    R"( "button1Type": 0, "button2Type": 1, "button2Url": "https://www.kavuri.invalid/news"})";

// One text for the remote value CommonDialog_contents, and whether the dialog must then be active.
// The name also becomes the test's suffix, where gtest accepts only letters, digits and
// underscores, each name once.
struct AnnouncementCase {
  const char* name;
  std::string contents;
  bool shown;
};
// gtest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it a failing case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const AnnouncementCase& c) { return os << c.name; }

class AnnouncementTest : public ::testing::TestWithParam<AnnouncementCase> {};

// Launch waits for the fetch before the checks, so a missing dialog means that the text was turned
// down, not that it was still on its way. The checks after the first one hold for each case, shown
// or not.
TEST_P(AnnouncementTest, TheFirstFrameShowsTheDialogOnlyWhenTheTextSaysSoAndStillRunsTheOtherSteps) {
  TitleFixture t(WithRemote({{"CommonDialog_contents", GetParam().contents}}));
  t.Launch();
  EXPECT_EQ(t.Active("CanvasCommonDialog") != nullptr, GetParam().shown);
  EXPECT_EQ(t.visits(), 1) << "the review check ran";
  EXPECT_FALSE(t.game.log().Contains("no CanvasATTDialog")) << "the tracking hook ran";
}

// The cases that show nothing differ in how far they get: no text, no JSON, JSON without the flag,
// the flag beside a field of the wrong type, and the flag inside an array. WrongType matters most:
// isDisplay is true there, yet one bad field keeps the whole dialog away.
INSTANTIATE_TEST_SUITE_P(
    Texts, AnnouncementTest,
    ::testing::Values(AnnouncementCase{"Default", R"({"isDisplay": false})", false},
                      AnnouncementCase{"Empty", "", false},
                      AnnouncementCase{"NotJson", "isDisplay: true", false},
                      AnnouncementCase{"NoIsDisplay", R"({"caption": "hello", "button1Text": "OK"})", false},
                      AnnouncementCase{"WrongType", R"({"isDisplay": true, "button1Type": "zero"})", false},
                      AnnouncementCase{"NotAnObject", R"([{"isDisplay": true}])", false},
                      AnnouncementCase{"TwoButtons", kTwoButtons, true}),
    [](const auto& info) { return std::string(info.param.name); });

// FindPath needs only the first segment to be active, so the hidden 1Button row can be looked up
// as well and asked for its own active flag.
TEST(TitleAnnouncement, TheDialogIsFilledAsGivenWithTheTwoButtonRow) {
  TitleFixture t(WithRemote({{"CommonDialog_contents", kTwoButtons}}));
  t.Launch();
  auto text = [&](const char* path) { return t.FindPath(path)->GetComponent<engine::Text>(); };
  EXPECT_EQ(text("CanvasCommonDialog/CommonDialog/Frame/Caption")->text, "おしらせ\nです");
  EXPECT_EQ(text("CanvasCommonDialog/CommonDialog/Frame/2Button/Button1/Text")->text, "とじる");
  EXPECT_EQ(text("CanvasCommonDialog/CommonDialog/Frame/2Button/Button2/Text")->text, "みる");
  EXPECT_FALSE(t.FindPath("CanvasCommonDialog/CommonDialog/Frame/1Button")->activeSelf());
  EXPECT_TRUE(t.FindPath("CanvasCommonDialog/CommonDialog/Frame/2Button")->activeSelf());
}

// Ten thousand line breaks in 40 KB of reply once cost 3.35 GB of caption
// picture, and a long caption or label ran over the buttons and out of the
// frame. Now each keeps the lines that fit its box, and the buttons show as
// with a short caption.
TEST(TitleAnnouncement, ALongCaptionOrLabelShowsTheLinesThatFitItsBox) {
  // Plain values copied out of one run: the fixture and its world are gone when the lambda below
  // returns, so no pointer into them may be kept here.
  struct Seen {
    std::string caption;
    int ink = 0;  // dark caption pixels inside its box
    bool inside = false;
    std::vector<engine::Rgba8> button;  // across the middle of the first button
  };
  // Runs a whole new game for each caption and label, draws one frame and measures it. Only
  // button1Text is given, so the row with one button is the one measured. If the dialog does not
  // show, the result keeps inside at false, and the caller's check fails on it.
  auto shown = [](const std::string& caption, const std::string& label) {
    TitleFixture t(WithRemote({{"CommonDialog_contents",
                                nlohmann::json{{"isDisplay", true}, {"caption", caption}, {"button1Text", label}}.dump()}}));
    t.Launch();
    Seen seen;
    if (!t.Active("CanvasCommonDialog")) return seen;
    auto& rs = engine::RenderSystem::Of(t.world());
    // The frame must be drawn before the measurements: ReadPixel further down reads what this call
    // left in the offscreen renderer.
    rs.Render(*rs.offscreen());
    engine::Renderer& r = *rs.offscreen();
    auto box = [&](const char* path) {
      return engine::RectTransform::Of(*t.FindPath(std::string("CanvasCommonDialog/CommonDialog/Frame/") + path))
          ->GetScreenCorners();
    };
    auto text = [&](const char* path) {
      return t.FindPath(std::string("CanvasCommonDialog/CommonDialog/Frame/") + path)->GetComponent<engine::Text>();
    };
    seen.caption = text("Caption")->text;
    const auto c = box("Caption");
    seen.inside = true;
    for (const char* path : {"Caption", "1Button/Button/Text"}) {
      const auto corners = box(path);
      const auto& picture = text(path)->renderedTexture();
      // The box height is rounded up because a picture has whole pixels: a box 100.2 high allows a
      // picture of 101. A text without a picture counts as not inside.
      seen.inside &= picture && picture->height() <= int(std::ceil(corners[1].y - corners[0].y));
    }
    // Every second pixel in both directions, so about a quarter of the box is looked at. The count
    // is only compared with another one taken the same way, which makes the sparse grid good
    // enough.
    for (int y = int(c[0].y); y < int(c[1].y); y += 2)
      for (int x = int(c[0].x); x < int(c[2].x); x += 2) {
        engine::Rgba8 p = r.ReadPixel(x, y);
        seen.ink += p.r < 120 && p.g < 120 && p.b < 120;
      }
    // Six points close to the button's lower and upper edges: on a button 200 by 100 they lie
    // about 4, 100 and 196 across, at 5 and 95 of the height. A caption or label that spills over
    // the edges changes their colours.
    const auto b = box("1Button/Button");
    for (float f : {0.02f, 0.5f, 0.98f})
      for (float g : {0.05f, 0.95f})
        seen.button.push_back(r.ReadPixel(int(b[0].x + (b[2].x - b[0].x) * f), int(b[0].y + (b[1].y - b[0].y) * g)));
    return seen;
  };
  std::string breaks;
  for (int i = 0; i < 10000; ++i) breaks += "a\n";
  std::string wrapping;
  for (int i = 0; i < 40; ++i) wrapping += "あたらしい くるまが ふえました！";
  // The yardstick for the cases below: three short lines and a short label. The assertion after it
  // stops the test if this dialog did not show or already overflows, since comparing with it would
  // then mean nothing.
  const Seen plain = shown("a\na\na", "OK");
  ASSERT_TRUE(plain.inside);
  struct Case {
    const char* name;
    std::string caption, label;
  };
  for (const Case& c : {Case{"10000 line breaks", breaks, "OK"}, Case{"a caption that wraps 30 times", wrapping, "OK"},
                        Case{"a label that wraps", "a", std::string(Record::kMaxButtonTextCharacters / 2, 'W')}}) {
    SCOPED_TRACE(c.name);
    const Seen seen = shown(c.caption, c.label);
    EXPECT_TRUE(seen.inside) << "each picture within its box";
    EXPECT_EQ(seen.button, plain.button) << "nothing covers the button's edges";
    // Skips the case with the long label: its caption is a single letter and has less ink than the
    // three lines of the plain one.
    if (c.caption.size() > 1) {
      EXPECT_GT(seen.ink, 2 * plain.ink) << "the box is filled with its first lines";
    }
  }
  // N lines of one letter have N letters and N - 1 breaks between them, so 2N - 1 characters: for
  // three lines, "a\na\na" is 5. The cut text therefore ends on a letter, without a trailing
  // break.
  EXPECT_EQ(shown(breaks, "OK").caption, breaks.substr(0, 2 * Record::kMaxCaptionLines - 1));
}

TEST(TitleAnnouncement, ATextThatArrivesAfterTheFirstFrameIsStillOfferedOnThatVisit) {
  TitleFixture t(WithRemote({{"CommonDialog_contents", kTwoButtons}}));
  // Passing true returns after the first frame without waiting for the fetch, which is the moment
  // this test needs.
  t.Launch(true);
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr) << "the fetch is still under way at the first frame";
  EXPECT_TRUE(t.game.StepUntil([&] { return t.Active("CanvasCommonDialog") != nullptr; }, 2));
}

TEST(TitleAnnouncement, ATextThatArrivesThirtySecondsAfterLaunchIsNotOffered) {
  TitleOptions options = WithRemote({{"CommonDialog_contents", kTwoButtons}});
  // The reply takes 31 s, just past the 30 s limit, and the timeout of 60 s keeps the fetch from
  // being given up before that. Stepping 35 s then goes past the arrival, which the log line
  // confirms.
  options.settings = {{"remote_config.latency_s", 31}, {"remote_config.fetch_timeout_s", 60}};
  TitleFixture t(options);
  t.Launch(true);
  t.game.StepSeconds(35);
  EXPECT_TRUE(t.game.log().Contains("FirebaseRemoteConfig: Fetch completed")) << "the text did arrive";
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr);
}

TEST(TitleAnnouncement, OnlyVisitsThatBeginInTheFirstThirtySecondsOfferIt) {
  TitleFixture t(WithRemote({{"CommonDialog_contents", kTwoButtons}}));
  t.Launch();
  t.Tap("CanvasCommonDialog/CommonDialog/Frame/2Button/Button1");  // close
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr);
  t.game.StepSeconds(5);
  t.VisitAgain();
  EXPECT_NE(t.Active("CanvasCommonDialog"), nullptr) << "a visit at 5 s";
  // Steps only what is left to 30 s, since launching, tapping and the earlier visit took time of
  // their own: with the clock at 9 it steps 21. The new visit then begins at the limit.
  t.game.StepSeconds(30 - t.world().time().time);
  t.VisitAgain();
  EXPECT_GE(t.world().time().time, 30);
  EXPECT_EQ(t.Active("CanvasCommonDialog"), nullptr) << "a visit at 30 s or later";
}

// ---------------------------------------------------------------- start button

TEST(TitleStartButton, PulsesAndShinesOnTheirLoopsAndBothStopWhenTheTitleIsLeft) {
  TitleFixture t;
  t.Launch();
  TitleController* title = t.title();
  // Both sequences are fetched while the title is still loaded, because they are asked again after
  // its scene has gone. Duration(true) counts the loops: 1000 cycles of 1.6 s and of 3.2 s.
  engine::Sequence pulse = title->pulseSequence(), shine = title->shineSequence();
  EXPECT_FLOAT_EQ(pulse.Duration(true), 1000 * 1.6f);
  EXPECT_FLOAT_EQ(shine.Duration(true), 1000 * 3.2f);
  EXPECT_TRUE(pulse.IsPlaying());
  EXPECT_TRUE(shine.IsPlaying());

  t.Tap("CanvasTitle/FitArea/StartButtonParent/StartButton");
  // Two waits, as the matching scene can be loaded while the title still is. The sequences are
  // checked only after the title has been unloaded.
  ASSERT_TRUE(t.game.StepUntil([] { return GameManager::AlreadyLoadSceneByPrefix("Matching"); }, 10));
  t.game.StepUntil([] { return !GameManager::AlreadyLoadSceneByPrefix("Title"); }, 10);
  EXPECT_FALSE(pulse.IsActive());
  EXPECT_FALSE(shine.IsActive());
}

TEST(TitleStartButton, TheShineStartsEachSweepAgainFromItsPlaceInTheScene) {
  TitleFixture t;
  t.Launch();
  engine::RectTransform* shine = engine::RectTransform::Of(*t.FindPath("CanvasTitle/FitArea/StartButtonParent/StartButton/Shine"));
  engine::RectTransform* pulse = engine::RectTransform::Of(*t.FindPath("CanvasTitle/FitArea/StartButtonParent"));
  const double t0 = t.title()->shineSequence().Duration(false);  // one cycle
  EXPECT_NEAR(t0, 3.2, 1e-6);
  // Sample a later cycle at the same points: the strip rests, sweeps, rests.
  std::vector<float> xs;
  // The two samples are one full cycle apart, whatever point of the cycle the loop starts at. They
  // agree only if each sweep begins at the same place; a strip that went on from where it last
  // ended would have moved.
  for (int cycle = 0; cycle < 2; ++cycle) {
    const double start = t.world().time().time;
    t.game.StepSeconds(0.8);
    xs.push_back(shine->anchoredPosition().x);
    // Subtracts the time that really passed, not the nominal 0.8 s, so that rounding to whole
    // frames in the first step does not shift the second sample.
    t.game.StepSeconds(3.2 - (t.world().time().time - start));
  }
  EXPECT_FLOAT_EQ(xs[0], xs[1]);
  float scale = pulse->transform().localScale.x;
  EXPECT_GE(scale, 1.0f);
  EXPECT_LE(scale, TitleController::kPulseScale);
}

// ---------------------------------------------------------------- settings

class TitleSettingsTest : public ::testing::Test {
protected:
  TitleSettingsTest() {
    t.Launch();
    t.game.StepSeconds(2);
    // Null if the title's canvasSettings is of another type; the tests use the pointer without
    // checking it.
    settings = dynamic_cast<UguiCanvasSettings*>(t.title()->canvasSettings.get());
  }
  // The sound trace from the given index on, each line as "op:id", such as "bgm_stop:title"; a
  // line without an id ends in the colon. Take the index with Mark just before the action under
  // test, or earlier sounds are counted too.
  std::vector<std::string> SoundsSince(size_t mark) const {
    std::vector<std::string> out;
    auto lines = t.game.TraceOf("sound");
    for (size_t i = mark; i < lines.size(); ++i) out.push_back(lines[i]["op"].get<std::string>() + ":" + lines[i].value("id", ""));
    return out;
  }
  size_t Mark() const { return t.game.TraceOf("sound").size(); }
  engine::CanvasGroup* Group(const std::string& path) {
    return t.FindPath("CanvasSettings/" + path)->GetComponent<engine::CanvasGroup>();
  }
  Kavuri::Pondra::UguiBtnToggle* Toggle(const char* name) {
    return t.FindPath(std::string("CanvasSettings/Settings/FitArea/Frame/") + name)->GetComponent<Kavuri::Pondra::UguiBtnToggle>();
  }
  TitleFixture t;
  UguiCanvasSettings* settings = nullptr;
};

TEST(TitleSettings, TheSwitchesShowTheStoredSettingsSilently) {
  TitleFixture stored;
  // Has to be stored before Launch for the switches to start from it, so this test builds its own
  // fixture instead of using the one that launches in its constructor. The music setting is left
  // alone and comes up as on.
  stored.world().prefs().SetInt(GameManager::prefKeySEOn, 0);  // off
  stored.Launch();
  auto* se = stored.FindPath("CanvasSettings/Settings/FitArea/Frame/ToggleSE")->GetComponent<Kavuri::Pondra::UguiBtnToggle>();
  auto* music = stored.FindPath("CanvasSettings/Settings/FitArea/Frame/ToggleMusic")->GetComponent<Kavuri::Pondra::UguiBtnToggle>();
  EXPECT_TRUE(music->IsOn());
  EXPECT_FALSE(se->IsOn());
  for (auto& line : stored.game.TraceOf("sound")) EXPECT_NE(line.value("id", ""), "button_toggle");
}

TEST_F(TitleSettingsTest, SetParameterSetsBothSwitchesWithoutSoundOrCallback) {
  int raised = 0;
  settings->OnChangeMusicMode.Add([&](bool) { ++raised; });
  settings->OnChangeSEMode.Add([&](bool) { ++raised; });
  size_t mark = Mark();
  settings->SetParameter(true, false);
  // Two frames give a sound or callback that was put off a chance to happen before the test says
  // there was none.
  t.game.StepFrames(2);
  EXPECT_TRUE(Toggle("ToggleMusic")->IsOn());
  EXPECT_FALSE(Toggle("ToggleSE")->IsOn());
  EXPECT_TRUE(SoundsSince(mark).empty());
  EXPECT_EQ(raised, 0);
}

TEST_F(TitleSettingsTest, MusicOffStopsTheTitleMusicAtOnceAndOnRestartsItAfterHalfASecond) {
  t.Tap("CanvasTitle/FitArea/SettingsButton");
  size_t mark = Mark();
  Toggle("ToggleMusic")->ToOff(true);
  // No frame is stepped between the switch and this check, so the music must stop within the call
  // itself, after the switch's own sound.
  EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"se_play:button_toggle", "bgm_stop:title"}));
  EXPECT_EQ(t.world().prefs().GetInt(GameManager::prefKeyMusicOn, -1), 0) << "stored off";
  mark = Mark();
  const double now = t.world().time().time;
  Toggle("ToggleMusic")->ToOn(true);
  auto lines = t.game.TraceOf("sound");
  ASSERT_EQ(lines.size(), mark + 2);
  EXPECT_EQ(lines[mark + 1]["op"], "bgm_play");
  EXPECT_EQ(lines[mark + 1]["id"], "title");
  // The line is already in the trace although no time has passed, so "at" is the time the music is
  // due to start: switched on at 10.0, it must read 10.5, give or take 0.05.
  EXPECT_NEAR(lines[mark + 1]["at"].get<double>() - now, 0.5, 0.05);
}

TEST_F(TitleSettingsTest, TheSoundSwitchOnlyStoresTheSetting) {
  size_t mark = Mark();
  Toggle("ToggleSE")->ToOff(true);
  // The switch's own sound is still played while it turns sounds off; only the buttons tapped
  // afterwards are silent.
  EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"se_play:button_toggle"});
  EXPECT_FALSE(GameManager::Instance()->isSEOn());
  EXPECT_EQ(t.world().prefs().GetInt(GameManager::prefKeySEOn, -1), 0) << "stored off";
  mark = Mark();
  t.Tap("CanvasTitle/FitArea/ShareButton");
  EXPECT_TRUE(SoundsSince(mark).empty()) << "later buttons follow the new setting";
}

TEST_F(TitleSettingsTest, ShowingSlidesTheSettingsFrameInAfterItsDelay) {
  engine::RectTransform* frame = engine::RectTransform::Of(*t.FindPath("CanvasSettings/Settings/FitArea/Frame"));
  engine::CanvasGroup* frameCG = Group("Settings/FitArea/Frame");
  int done = 0;
  // With a delay of 0.5 s and 60 frames a second, the checks fall after 20, 40 and 49 frames:
  // before the slide, during it and after its end. The strict bounds in the middle prove that the
  // frame is moving, and the callback must come once, at the end only.
  settings->ShowWithAnimation(0.5f, [&] { ++done; });
  t.game.StepFrames(20);  // 0.33 s: still waiting, invisible above its place
  EXPECT_EQ(frame->anchoredPosition().y, UguiCanvasSettings::kFrameAboveY);
  EXPECT_EQ(frameCG->alpha, 0);
  EXPECT_EQ(Group("Settings")->alpha, 1);
  EXPECT_EQ(Group("Credit")->alpha, 0);
  t.game.StepFrames(20);  // 0.67 s: sliding
  EXPECT_LT(frame->anchoredPosition().y, UguiCanvasSettings::kFrameAboveY);
  EXPECT_GT(frame->anchoredPosition().y, UguiCanvasSettings::kFrameRestY);
  EXPECT_EQ(done, 0);
  t.game.StepFrames(9);  // 0.82 s: at rest
  EXPECT_EQ(frame->anchoredPosition().y, UguiCanvasSettings::kFrameRestY);
  EXPECT_EQ(frameCG->alpha, 1);
  EXPECT_EQ(done, 1);
}

TEST_F(TitleSettingsTest, ClosingFromTheCreditsPageClosesAllAndReopensOnTheSettingsPage) {
  t.Tap("CanvasTitle/FitArea/SettingsButton");
  t.Tap("CanvasSettings/Settings/FitArea/Frame/CreditButton");
  EXPECT_EQ(Group("Credit")->alpha, 1);
  EXPECT_TRUE(Group("Credit")->blocksRaycasts);
  EXPECT_EQ(Group("Settings")->alpha, 0);
  EXPECT_FALSE(Group("Settings")->interactable);
  size_t mark = Mark();
  t.Tap("CanvasSettings/Credit/FitArea/Frame/CreditCloseButton");
  EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"se_play:button_cancel"});
  // A closed settings canvas stays an active object and is hidden by its alpha, so Active still
  // finds it, and the test must look at alpha and interactable instead.
  engine::CanvasGroup* canvas = t.Active("CanvasSettings")->GetComponent<engine::CanvasGroup>();
  EXPECT_EQ(canvas->alpha, 0);
  EXPECT_FALSE(canvas->interactable);
  EXPECT_EQ(engine::RectTransform::Of(*t.FindPath("CanvasSettings/Credit/FitArea/Frame"))->anchoredPosition().y,
            UguiCanvasSettings::kFrameAboveY);
  t.Tap("CanvasTitle/FitArea/SettingsButton");
  EXPECT_EQ(canvas->alpha, 1);
  EXPECT_EQ(Group("Settings")->alpha, 1);
  EXPECT_EQ(Group("Credit")->alpha, 0);
  EXPECT_EQ(Group("Settings/FitArea/Frame")->alpha, 1);
}

// ---------------------------------------------------------------- share panel and more apps

TEST(TitleLinks, TheShareButtonOpensThePanelAndItsCloseButtonClosesItQuietly) {
  TitleFixture t;
  t.Launch();
  EXPECT_EQ(t.Active("CanvasLine"), nullptr);
  t.Tap("CanvasTitle/FitArea/ShareButton");
  ASSERT_NE(t.Active("CanvasLine"), nullptr);
  t.Tap("CanvasLine/FitArea/Frame/TwitterButton");
  // The list holds each URL since the start of the game, so an exact match also proves that
  // nothing else was opened.
  EXPECT_EQ(t.UrlsOpened(), std::vector<std::string>{"https://twitter.com/kavuri_invalid"});
  EXPECT_NE(t.Active("CanvasLine"), nullptr) << "a kick leaves the panel open";
  // Unlike the settings canvas, this panel is deactivated when closed, so here a null from Active
  // is the right check.
  t.Tap("CanvasLine/FitArea/Frame/LineCloseButton");
  EXPECT_EQ(t.Active("CanvasLine"), nullptr);
}

TEST(TitleLinks, MoreAppsOpensTheMakersSiteWithTheCampaignQuery) {
  TitleFixture t;
  t.Launch();
  t.Tap("CanvasTitle/FitArea/MoreAppsButton");
  EXPECT_EQ(t.UrlsOpened(),
            std::vector<std::string>{"https://www.kavuri.invalid/?utm_source=app&utm_campaign=bnr&utm_medium=zq4and"});
}

}  // namespace
