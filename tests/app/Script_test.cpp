// The script reader of the pondra program.
#include "app/Script.h"

#include <gtest/gtest.h>

using pondra_app::ParseScript;
using pondra_app::ScriptCommand;
using K = ScriptCommand::Kind;

namespace {

TEST(ScriptTest, EveryCommandIsReadWithItsArguments) {
  std::string error;
  auto script = ParseScript(
      "# a comment\n"
      "wait 1.5\n"
      "\n"
      "tap 540 1230\n"
      "drag 100 200 300 400 0.5\n"
      "tap-object Start Button\n"
      "pause 90\n"
      "screenshot out/title.png\n"
      "quit\n",
      &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->size(), 7u);
  const auto& c = *script;
  EXPECT_EQ(c[0].kind, K::Wait);
  EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].kind, K::Tap);
  EXPECT_EQ(c[1].x1, 540);
  EXPECT_EQ(c[1].y1, 1230);
  EXPECT_EQ(c[2].kind, K::Drag);
  EXPECT_EQ(c[2].x2, 300);
  EXPECT_EQ(c[2].y2, 400);
  EXPECT_DOUBLE_EQ(c[2].seconds, 0.5);
  EXPECT_EQ(c[3].kind, K::TapObject);
  EXPECT_EQ(c[3].text, "Start Button") << "object names may hold spaces";
  EXPECT_EQ(c[4].kind, K::Pause);
  EXPECT_EQ(c[5].text, "out/title.png");
  EXPECT_EQ(c[6].kind, K::Quit);
}

// Each case is placed after a good "wait 1" line, so the expected number 2 shows that lines are
// counted from 1 and that the error names the bad line, not the first. A negative wait is refused
// with the same words as a missing one.
TEST(ScriptTest, AMalformedLineIsRefusedWithItsNumber) {
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case& c : {Case{"wait\n", "bad arguments for 'wait'"}, Case{"wait -1\n", "bad arguments for 'wait'"},
                        Case{"tap 1\n", "bad arguments for 'tap'"}, Case{"drag 1 2 3 4\n", "bad arguments for 'drag'"},
                        Case{"tap-object\n", "bad arguments for 'tap-object'"},
                        Case{"jump 3\n", "unknown command 'jump'"}}) {
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + c.text, &error)) << c.text;
    EXPECT_EQ(error, std::string("script line 2: ") + c.why) << c.text;
  }
}

// Whatever follows a command's arguments, a number that is not all number,
// and a NUL anywhere on a line: each was once read as the line's start.
TEST(ScriptTest, ALineWithMoreOrLessThanItsArgumentsIsRefused) {
  // text is a std::string because some cases contain a NUL, at which a const char* would seem to
  // end.
  struct Case {
    std::string text;
    const char* why;
  };
  using namespace std::string_literals;
  // The s suffix keeps the full length of the literals with a NUL in them. A comment line is
  // refused for a NUL too, and the last case shows that a long leftover is cut and ended with
  // "..." in the message.
  const Case cases[] = {
      {"wait 1abc\n", "bad arguments for 'wait': '1abc' is not a number"},
      {"wait 1 2\n", "bad arguments for 'wait': '2' after its arguments"},
      {"wait 1 # one second\n", "bad arguments for 'wait': '# one second' after its arguments"},
      {"wait 0x10\n", "bad arguments for 'wait': '0x10' is not a number"},
      {"wait 1,5\n", "bad arguments for 'wait': '1,5' is not a number"},
      {"tap 10 20 30\n", "bad arguments for 'tap': '30' after its arguments"},
      {"tap 10 2O\n", "bad arguments for 'tap': '2O' is not a number"},
      {"drag 1 2 3 4 0.5s\n", "bad arguments for 'drag': '0.5s' is not a number"},
      {"pause 3 seconds\n", "bad arguments for 'pause': 'seconds' after its arguments"},
      {"key LeftShift+G G\n", "bad arguments for 'key': 'G' after its arguments"},
      {"quit now\n", "bad arguments for 'quit': 'now' after its arguments"},
      {"wait 1\0abc\n"s, "a NUL character"},
      {"tap-object Start\0Button\n"s, "a NUL character"},
      {"# a comment\0\n"s, "a NUL character"},
      {"wait 1 " + std::string(100, 'x') + "\n",
       "bad arguments for 'wait': 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' after its arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // Good lines stand on both sides of the bad one, and still no commands come back: one bad line
    // refuses the whole script.
    EXPECT_FALSE(ParseScript("wait 1\n" + c.text + "quit\n", &error));
    EXPECT_EQ(error, std::string("script line 2: ") + c.why);
  }
}

// Tabs, leading and trailing blanks and the "\r" of Windows line ends are dropped around words,
// and a plus sign is accepted before a number. Blanks inside a name or path stay, as in "out/a
// b.png".
TEST(ScriptTest, BlanksAroundWordsAndWindowsLineEndsAreNoArguments) {
  std::string error;
  auto script = ParseScript("wait\t+1.5 \r\n  tap-object   Start Button \r\nscreenshot  out/a b.png\t\nquit\r\n", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->size(), 4u);
  EXPECT_DOUBLE_EQ((*script)[0].seconds, 1.5);
  EXPECT_EQ((*script)[1].text, "Start Button");
  EXPECT_EQ((*script)[2].text, "out/a b.png");
  EXPECT_EQ((*script)[3].kind, K::Quit);
}

}  // namespace
