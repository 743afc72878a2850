// The share panel's bridge to the Java helper: the language check, the
// helper's answers, its exceptions, and the pages the kicks open.
#include "engine/sdk/JavaBridge.h"
#include "engine/sdk/LineHelperClass.h"
#include "game/title/LinePlatformUtility.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

using Kavuri::Helper::Line::LinePlatformUtility;
using namespace engine;

namespace {

// The utility's functions are static and take no world, so they work on the current one. The
// fixture therefore makes its own world current before a test calls them.
class LineBridgeTest : public ::testing::Test {
protected:
  // The defaults let GoogleTest build the fixture without arguments, while a derived fixture can
  // pass another language.
  explicit LineBridgeTest(const char* language = "Japanese", const char* device = "android-phone")
      : tw({.device = device, .language = language, .seed = 1, .useDataDir = false}) {
    // The addresses and the message the kicks use come from the shipped settings, so the expected
    // pages below change with them.
    tw->settings() = testing_support::ShippedSettings();
    tw->MakeCurrent();
  }
  // Replaces the helper with one whose isLineReady answers `answer` (or
  // raises when `raises`) and counts its calls.
  void FakeHelper(int answer, bool raises = false) {
    JavaClassDefinition definition;
    // Runs whenever the bridge creates the helper. answer and raises are captured by value because
    // they are gone once FakeHelper has returned; this is needed for the counter, so the fixture
    // must outlive the helper.
    definition.constructor = [this, answer, raises](const JavaArgs&) {
      auto helper = std::make_shared<JavaObject>(kLineHelperClass);
      helper->DefineMethod("isLineReady", [this, answer, raises](const JavaArgs&) -> JavaValue {
        // Counted before the exception, so that a call that raises is counted as well.
        ++calls;
        if (raises) throw JavaException("java.lang.IllegalStateException: no messenger");
        return answer;
      });
      return helper;
    };
    JavaBridge::Of(tw.world()).RegisterClass(kLineHelperClass, std::move(definition));
  }
  // The addresses come in the order they were opened, which the comparison of all the kicks relies
  // on.
  std::vector<std::string> Urls() {
    std::vector<std::string> out;
    for (auto& line : tw.TraceOf("url")) out.push_back(line["url"]);
    return out;
  }
  testing_support::TestWorld tw;
  int calls = 0;
};

struct ReadyCase {
  const char* name;
  int answer;
  bool raises;
  bool ready;
};
std::ostream& operator<<(std::ostream& os, const ReadyCase& c) { return os << c.name; }

class LineReadyTest : public LineBridgeTest, public ::testing::WithParamInterface<ReadyCase> {};

// Only the answer 1 means ready; 2 does not, so the result is not simply tested for being
// non-zero. In the raising case the answer is 0, so its true can come only from the exception
// being taken as ready.
TEST_P(LineReadyTest, InJapaneseTheHelpersAnswerDecides) {
  FakeHelper(GetParam().answer, GetParam().raises);
  EXPECT_EQ(LinePlatformUtility::isLineReady(), GetParam().ready);
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, LineReadyTest,
                         ::testing::Values(ReadyCase{"Zero", 0, false, false}, ReadyCase{"One", 1, false, true},
                                           ReadyCase{"Two", 2, false, false}, ReadyCase{"Raises", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class LineOutsideJapaneseTest : public LineBridgeTest {
protected:
  LineOutsideJapaneseTest() : LineBridgeTest("English") {}
};

// The helper would answer 1, so the false result comes from the language check, and the count of 0
// shows that this check runs first.
TEST_F(LineOutsideJapaneseTest, IsNotReadyWithoutAskingJava) {
  FakeHelper(1);
  EXPECT_FALSE(LinePlatformUtility::isLineReady());
  EXPECT_EQ(calls, 0);
}

TEST_F(LineOutsideJapaneseTest, TheKicksDoNotLookAtTheLanguage) {
  LinePlatformUtility::KickInstagramFollow();
  EXPECT_EQ(Urls(), std::vector<std::string>{"https://www.instagram.com/kavuri.invalid/"});
}

TEST_F(LineBridgeTest, TheShippedHelperAnswersFromTheSettingsAndEachKickOpensItsPage) {
  EXPECT_TRUE(LinePlatformUtility::isLineReady());
  // Changed after a first call that gave true: the setting is read at each question and not
  // remembered.
  tw->settings().Set("share.line_ready", 0);
  EXPECT_FALSE(LinePlatformUtility::isLineReady());

  // The first address carries the message percent-encoded, with %3A%20 for the colon and space
  // after the name.
  LinePlatformUtility::KickLineSend();
  LinePlatformUtility::KickLineAddFriend();
  LinePlatformUtility::KickTwitterFollow();
  LinePlatformUtility::KickFaceBookFollow();
  LinePlatformUtility::KickInstagramFollow();
  EXPECT_EQ(Urls(), (std::vector<std::string>{
                        "https://line.me/R/msg/text/?Pondra%3A%20match%20the%20shapes%20and%20drive%20the%20cars%21%20"
                        "https%3A%2F%2Fwww.kavuri.invalid%2F",
                        "https://line.me/R/ti/p/@kavuri.invalid", "https://twitter.com/kavuri_invalid",
                        "https://www.facebook.com/kavuri.invalid", "https://www.instagram.com/kavuri.invalid/"}));
  // This kick opens no page: its result is looked for on the clipboard.
  LinePlatformUtility::KickCopySentence();
  EXPECT_EQ(JavaBridge::Of(tw.world()).clipboardText(), tw->settings().GetString("share.message"));
}

// Removing the class makes creating the helper raise. A kick swallows that and opens nothing,
// while the log still names the exception.
TEST_F(LineBridgeTest, AKickWhoseJavaSideRaisesIsIgnored) {
  JavaBridge::Of(tw.world()).RemoveClass(kLineHelperClass);
  EXPECT_NO_THROW(LinePlatformUtility::KickLineSend());
  EXPECT_TRUE(LinePlatformUtility::isLineReady()) << "a missing class raises, taken as ready";
  EXPECT_TRUE(Urls().empty());
  EXPECT_TRUE(tw.log().Contains("ClassNotFoundException"));
}

// Calls the helper directly, because the utility would swallow the exception. It shows why the
// kicks have to pass the activity along.
TEST_F(LineBridgeTest, TheHelperWantsTheActivity) {
  auto helper = LinePlatformUtility::getAndroidUtility();
  EXPECT_THROW(helper->Call<void>("kickLineSend"), JavaException);
  EXPECT_NO_THROW(helper->Call<void>("kickLineSend", LinePlatformUtility::getCurrentActivity()));
}

// The encoding goes byte by byte: é is C3 A9 in UTF-8 and becomes two escapes. The slash is
// encoded too, so the result fits inside a query but must not be used on a whole address.
TEST(PercentEncode, KeepsOnlyTheUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("a-Z_0.9~"), "a-Z_0.9~");
  EXPECT_EQ(PercentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

}  // namespace
