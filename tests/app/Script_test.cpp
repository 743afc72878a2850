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

}  // namespace
