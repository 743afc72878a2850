// The announcement dialog's record reader and its buttons: close, close and
// open, open and stay, quit, and any other type as open; behind the
// grown-ups' question when it is switched on.
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/title/CommonDialog.h"
#include "game/title/ParentalGate.h"
#include "tests/game/title/TitleFixture.h"

#include <gtest/gtest.h>

using namespace title_test;
using Dialog = Kavuri::Helper::CommonDialog::CommonDialog;
using Record = Dialog::CommonDialogSettings;
using Kavuri::Pondra::ParentalGate;

namespace {

// The \n inside the raw string is JSON's escape, which the parser turns into a line feed.
// "Button2Text" differs from the member only in its capital and so counts as unknown, like
// "extra".
TEST(CommonDialogRecord, MembersAreReadByExactNameMissingOnesKeepTheirStartAndUnknownOnesAreIgnored) {
  Record r = Record::FromJson(
      R"({"isDisplay": true, "caption": "やあ\nこんにちは", "button1Type": 7, "Button2Text": "x", "extra": [1, 2]})");
  EXPECT_TRUE(r.isDisplay);
  EXPECT_EQ(r.caption, "やあ\nこんにちは");
  EXPECT_EQ(r.button1Type, 7);
  EXPECT_EQ(r.button2Text, "") << "names are matched exactly";
  EXPECT_EQ(r.button2Type, 0);
  EXPECT_EQ(r.button1Url, "");
}

// No value is converted to fit: 1 is not a bool and 1.5 not an int. 4294967296 is 2 to the 32nd;
// cut to 32 bits it would become 0, the close type, so it has to fail instead.
TEST(CommonDialogRecord, TextsThatAreNotOneObjectOfTheRightTypesFail) {
  for (const char* bad : {"", "{", "[]", "true", R"({"isDisplay": 1})", R"({"caption": 5})",
                          R"({"button1Type": "1"})", R"({"button1Type": 1.5})", R"({"button2Type": 4294967296})"})
    EXPECT_ANY_THROW(Record::FromJson(bad)) << bad;
}

// A reply of a few kilobytes could once ask for a caption of ten thousand
// lines (330 KB of picture a line): each text is cut to its limits, each
// link past its own dropped, with a warning naming the member.
TEST(CommonDialogRecord, TextsPastTheirLimitsAreCutAndLongLinksDropped) {
  // Joins n copies with line feeds between them and none at the end: lines(3, "a") is "a\na\na",
  // exactly three lines.
  auto lines = [](int n, const std::string& each) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + each;
    return text;
  };
  // Each of these characters takes three bytes in UTF-8. The limit counts characters while substr
  // counts bytes, hence the 3 * in the expected value below; a cut by bytes could split a
  // character.
  std::string japanese;
  for (int i = 0; i < 2000; ++i) japanese += "お";
  struct Case {
    const char* member;
    std::string value;
    // A pointer to member, so that one loop can check whichever text the case is about.
    std::string Record::*field;
    std::string kept;  // what the record holds
  };
  // The caption is cut by lines in one case and by characters in the next. A button's text keeps
  // two lines, so the third is lost. A link is dropped whole, since a shortened one would lead
  // somewhere else; the one with 100 letters is within its limit and stays.
  const Case cases[] = {
      {"caption", lines(10000, "おしらせ"), &Record::caption, lines(int(Record::kMaxCaptionLines), "おしらせ")},
      {"caption", japanese, &Record::caption, japanese.substr(0, 3 * Record::kMaxCaptionCharacters)},
      {"button1Text", std::string(1000, 'O'), &Record::button1Text, std::string(Record::kMaxButtonTextCharacters, 'O')},
      {"button2Text", "み\nる\nよ", &Record::button2Text, "み\nる"},
      {"button1Url", "https://www.kavuri.invalid/" + std::string(3000, 'a'), &Record::button1Url, ""},
      {"button2Url", "https://www.kavuri.invalid/" + std::string(100, 'a'), &Record::button2Url,
       "https://www.kavuri.invalid/" + std::string(100, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // A new capture for each case, so that a warning from the one before cannot satisfy this one.
    testing_support::LogCapture log;
    const Record r = Record::FromJson(nlohmann::json{{"isDisplay", true}, {c.member, c.value}}.dump());
    EXPECT_EQ(r.*c.field, c.kept);
    // Checks both directions: a changed text must be reported under its member's name, and an
    // unchanged one must not be.
    EXPECT_EQ(log.Contains(std::string("CommonDialog: ") + c.member), c.kept != c.value);
  }
  // At its limits a text is kept whole, without a word.
  testing_support::LogCapture log;
  // Exactly the permitted number of lines, to catch a limit that is off by one.
  const std::string full = lines(int(Record::kMaxCaptionLines), "おしらせ");
  EXPECT_EQ(Record::FromJson(nlohmann::json{{"caption", full}}.dump()).caption, full);
  EXPECT_TRUE(log.lines().empty());
}

// Nesting past the limit is refused, not walked, with a line that says so.
TEST(CommonDialogRecord, ATextNestedPastTheLimitIsRefusedWithAWarning) {
  testing_support::LogCapture log;
  // The brackets balance, so the text is valid JSON and only its depth can refuse it. It sits in a
  // member the record does not know, which shows that ignored members are held to the limit as
  // well.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_ANY_THROW(Record::FromJson(R"({"isDisplay": true, "caption": "x", "extra": )" + deep + "}"));
  EXPECT_TRUE(log.Contains("CommonDialog: the announcement is refused: nested deeper than the limit of 64 levels"));
}

// A button type and what one tap on it must do. The flags are separate because the effects
// combine: type 1 closes, calls back and opens a link, while type 3 quits and leaves the dialog
// open.
struct ButtonCase {
  const char* name;
  int type;
  bool staysOpen;
  bool closedCallback;
  bool opensLink;
  bool quits;
};
std::ostream& operator<<(std::ostream& os, const ButtonCase& c) { return os << c.name; }

class CommonDialogButtonTest : public ::testing::TestWithParam<ButtonCase> {
protected:
  CommonDialogButtonTest() { t.Launch(); }
  // The dialog set up with one button of the case's type, shown as the title controller shows it.
  Dialog* Show(int type, const std::string& url = "https://www.kavuri.invalid/news") {
    // The dialog component sits on the canvas object itself, so activating the canvas is what
    // shows it.
    GameObject* canvas = t.title()->canvasCommonDialog->gameObject();
    auto* dialog = canvas->GetComponent<Dialog>();
    Record r;
    r.isDisplay = true;
    r.caption = "おしらせ";
    r.button1Text = "OK";
    r.button1Type = type;
    r.button1Url = url;
    // Besides counting, the callback notes what is true at the moment it runs: whether the canvas
    // is still active and how many links have been opened. That is how the test can tell the order
    // of closing, callback and link.
    dialog->SetUpDialog(r, [this, canvas] {
      ++closed;
      closedWhileActive = canvas->activeSelf();
      urlsAtClose = t.UrlsOpened().size();
    });
    canvas->SetActive(true);
    return dialog;
  }
  using GameObject = engine::GameObject;
  TitleFixture t;
  int closed = 0;
  bool closedWhileActive = false;
  size_t urlsAtClose = 0;
};

// Only the first button has a text, so the dialog uses its one-button row; with texts for both,
// the tests below find the buttons under 2Button.
TEST_P(CommonDialogButtonTest, TheButtonDoesWhatItsTypeSays) {
  const ButtonCase& c = GetParam();
  Dialog* dialog = Show(c.type);
  EXPECT_TRUE(t.FindPath("CanvasCommonDialog/CommonDialog/Frame/1Button")->activeSelf()) << "one button";
  t.Tap("CanvasCommonDialog/CommonDialog/Frame/1Button/Button");
  EXPECT_EQ(dialog->gameObject()->activeSelf(), c.staysOpen);
  EXPECT_EQ(closed, c.closedCallback ? 1 : 0);
  EXPECT_EQ(t.UrlsOpened().size(), c.opensLink ? 1u : 0u);
  EXPECT_EQ(t.world().quitRequested(), c.quits);
  if (c.closedCallback) {
    EXPECT_FALSE(closedWhileActive) << "closed before the callback";
    EXPECT_EQ(urlsAtClose, 0u) << "the callback comes before the link";
  }
  // The second tap also proves that the lock taken by the first has been released. Quit is left
  // out because it opens no link to count.
  if (c.staysOpen && !c.quits) {
    t.Tap("CanvasCommonDialog/CommonDialog/Frame/1Button/Button");
    EXPECT_EQ(t.UrlsOpened().size(), 2u) << "a link button opens its link each time";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, CommonDialogButtonTest,
                         ::testing::Values(ButtonCase{"Close", 0, false, true, false, false},
                                           ButtonCase{"CloseAndOpen", 1, false, true, true, false},
                                           ButtonCase{"Open", 2, true, false, true, false},
                                           ButtonCase{"Quit", 3, true, false, false, true},
                                           ButtonCase{"Unknown", 7, true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first button has type 1 with no link at all, the second type 2 with a file address. The
// second is pressed first because its type leaves the dialog open for the other.
TEST(CommonDialogLinks, AnEmptyOrForeignLinkOpensNothingAndIsLogged) {
  TitleFixture t;
  t.Launch();
  auto* dialog = t.title()->canvasCommonDialog->GetComponent<Dialog>();
  Record r;
  r.button1Type = 1;
  r.button2Type = 2;
  r.button2Text = "みる";
  r.button2Url = "file:///etc/passwd";
  // No callback is given, so closing through type 1 must also work without one.
  dialog->SetUpDialog(r, {});
  t.title()->canvasCommonDialog->gameObject()->SetActive(true);
  dialog->ActionButton2();
  EXPECT_TRUE(t.UrlsOpened().empty());
  EXPECT_TRUE(t.game.log().Contains("OpenURL refused"));
  dialog->ActionButton1();
  EXPECT_TRUE(t.UrlsOpened().empty());
  EXPECT_FALSE(dialog->gameObject()->activeSelf()) << "type 1 still closes";
}

// Two presses close together, as from two fingers. In the first case closing wins, so the other
// button's link stays unopened and the callback comes once; in the second the link wins and the
// close is ignored.
TEST(CommonDialogAnswers, TheFirstButtonPressedLocksTheOtherUntilItsActionHasRun) {
  struct Case {
    const char* name;
    int type1, type2;
    const char* first;  // pressed first; the other 0.1 s later
    bool staysOpen;
    size_t urls;
  };
  for (Case c : {Case{"CloseThenOpenAndClose", 0, 1, "Button1", false, 0},
                 Case{"OpenThenClose", 0, 2, "Button2", true, 1}}) {
    SCOPED_TRACE(c.name);
    TitleFixture t;
    t.Launch();
    engine::GameObject* canvas = t.title()->canvasCommonDialog->gameObject();
    Record r;
    r.isDisplay = true;
    r.button1Text = "とじる";
    r.button2Text = "みる";
    r.button1Type = c.type1;
    r.button2Type = c.type2;
    r.button2Url = "https://www.kavuri.invalid/news";
    int closed = 0;
    canvas->GetComponent<Dialog>()->SetUpDialog(r, [&] { ++closed; });
    canvas->SetActive(true);
    const std::string row = "CanvasCommonDialog/CommonDialog/Frame/2Button/";
    const std::string second = std::string(c.first) == "Button1" ? "Button2" : "Button1";
    t.Press(row + c.first);
    // Short enough that the first button's action is still to come when the other is pressed.
    t.game.StepFrames(4);
    t.Press(row + second);
    // Long enough for the accepted action to run, and for an ignored one to show itself if it was
    // only delayed.
    t.game.StepSeconds(1);
    EXPECT_EQ(canvas->activeSelf(), c.staysOpen);
    EXPECT_EQ(t.UrlsOpened().size(), c.urls);
    EXPECT_EQ(closed, c.staysOpen ? 0 : 1);
    if (c.staysOpen) {
      // The lock went with the first action: the dialog answers again.
      t.Tap(row + "Button1");
      EXPECT_FALSE(canvas->activeSelf());
      EXPECT_EQ(closed, 1);
    }
  }
}

// ---------------------------------------------------------------- the grown-ups' question

class GateTest : public ::testing::Test {
protected:
  // The gate is off by default, so the setting has to be there before the title launches.
  GateTest() : t(WithSettings({{"parental_gate.enabled", true}})) {
    t.Launch();
    gate = t.title()->parentalGate.get();
  }
  // Reads the index at each call, because the right choice may sit elsewhere once the question is
  // asked again. The wrong choice is the next one, wrapping from the last to the first, and the
  // objects are numbered from 1: index 0 is Answer1.
  void Answer(bool right) {
    int index = gate->answerIndex();
    int choice = right ? index : (index + 1) % ParentalGate::kChoices;
    t.Tap(t.FindPath("CanvasParentalGate/FitArea/Frame/Answer" + std::to_string(choice + 1)));
  }
  TitleFixture t;
  ParentalGate* gate = nullptr;
};

TEST_F(GateTest, ALinkOutOpensOnlyAfterTheRightAnswer) {
  t.Tap("CanvasTitle/FitArea/MoreAppsButton");
  ASSERT_NE(t.Active("CanvasParentalGate"), nullptr);
  EXPECT_TRUE(t.UrlsOpened().empty());
  const std::string firstQuestion = gate->questionText->text;
  // The question must spell the wanted number in Japanese words, the same number the gate checks
  // the answer against.
  EXPECT_NE(firstQuestion.find(ParentalGate::NumberInWords(gate->answer(), true)), std::string::npos);

  Answer(false);
  EXPECT_TRUE(t.UrlsOpened().empty()) << "a wrong answer opens nothing";
  EXPECT_NE(t.Active("CanvasParentalGate"), nullptr) << "and asks again";
  EXPECT_TRUE(gate->isAsking());

  Answer(true);
  EXPECT_EQ(t.Active("CanvasParentalGate"), nullptr);
  ASSERT_EQ(t.UrlsOpened().size(), 1u);
  // rfind from position 0 is a test for a prefix: the rest of the query is left open.
  EXPECT_EQ(t.UrlsOpened()[0].rfind("https://www.kavuri.invalid/?utm_source=app", 0), 0u);
}

// The same link is tapped twice but only the second tap is answered. Exactly one address at the
// end shows that the abandoned request was dropped and not kept to be opened along with the next.
TEST_F(GateTest, ClosingTheQuestionGivesUpAndTheNextLinkAsksAgain) {
  t.Tap("CanvasTitle/FitArea/ShareButton");
  t.Tap("CanvasLine/FitArea/Frame/FaceBookButton");
  ASSERT_NE(t.Active("CanvasParentalGate"), nullptr);
  t.Tap("CanvasParentalGate/FitArea/Frame/GateCloseButton");
  EXPECT_EQ(t.Active("CanvasParentalGate"), nullptr);
  EXPECT_FALSE(gate->isAsking());
  t.Tap("CanvasLine/FitArea/Frame/FaceBookButton");
  Answer(true);
  EXPECT_EQ(t.UrlsOpened(), std::vector<std::string>{"https://www.facebook.com/kavuri.invalid"});
}

// The gate holds back the whole action and not just the link: the preference is unwritten and the
// prompt still up until the answer is right. The same goes for a dialog button that closes and
// opens, whose closing waits too.
TEST_F(GateTest, TheReviewYesAndTheDialogsLinksWaitForTheAnswerToo) {
  t.title()->CallReviewDialog();
  t.title()->actionReviewRequestYes();
  EXPECT_EQ(t.world().prefs().GetInt(TitleController::NEVERDISPREVIEWREQUESTDIALOG), 0) << "nothing happened yet";
  EXPECT_NE(t.Active("CanvasReviewDialog"), nullptr);
  Answer(true);
  EXPECT_EQ(t.UrlsOpened(), std::vector<std::string>{"market://details?id=com.kavuri.android.pondra"});
  EXPECT_EQ(t.Active("CanvasReviewDialog"), nullptr);

  auto* dialog = t.title()->canvasCommonDialog->GetComponent<Dialog>();
  Record r;
  r.button1Type = 1;
  r.button1Url = "https://www.kavuri.invalid/news";
  dialog->SetUpDialog(r, {});
  dialog->ShowDialog();
  dialog->ActionButton1();
  EXPECT_TRUE(dialog->gameObject()->activeSelf()) << "stays until answered";
  // A wrong answer must neither close the dialog nor lose the waiting action, which the right
  // answer then runs.
  Answer(false);
  EXPECT_TRUE(dialog->gameObject()->activeSelf());
  Answer(true);
  EXPECT_FALSE(dialog->gameObject()->activeSelf());
  EXPECT_EQ(t.UrlsOpened().back(), "https://www.kavuri.invalid/news");
}

TEST(Gate, OffByDefaultSoLinksOpenAtOnce) {
  TitleFixture t;
  t.Launch();
  t.Tap("CanvasTitle/FitArea/MoreAppsButton");
  EXPECT_EQ(t.Active("CanvasParentalGate"), nullptr);
  EXPECT_EQ(t.UrlsOpened().size(), 1u);
}

// The values cover each way a number is formed: irregular words (11), teens (19), whole tens (20,
// 90) and tens with units (47, 99). In Japanese a single ten is written without a leading one, so
// 19 is 十九.
TEST(Gate, NumbersInWords) {
  struct Case {
    int n;
    const char* english;
    const char* japanese;
  };
  for (const Case& c : {Case{11, "eleven", "十一"}, Case{19, "nineteen", "十九"}, Case{20, "twenty", "二十"},
                        Case{47, "forty-seven", "四十七"}, Case{90, "ninety", "九十"}, Case{99, "ninety-nine", "九十九"}}) {
    EXPECT_EQ(ParentalGate::NumberInWords(c.n, false), c.english);
    EXPECT_EQ(ParentalGate::NumberInWords(c.n, true), c.japanese);
  }
}

}  // namespace
