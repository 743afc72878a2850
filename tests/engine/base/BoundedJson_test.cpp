// The nesting bound on outside JSON: the limit itself is read, one level
// more is refused before the parse, and brackets in strings do not count.
#include "engine/base/BoundedJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine {
namespace {

// `levels` arrays and objects in turn around one value: [{"a": [{"a": 1}]}]
std::string Nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += i % 2 ? "{\"a\": " : "[";
    close += i % 2 ? '}' : ']';
  }
  return open + "1" + std::string(close.rbegin(), close.rend());
}

TEST(BoundedJson, TheLimitIsReadAndOneLevelMoreIsRefused) {
  std::string problem;
  auto at = ParseBoundedJson(Nested(kMaxJsonDepth), &problem);
  ASSERT_TRUE(at) << problem;
  EXPECT_FALSE(ParseBoundedJson(Nested(kMaxJsonDepth + 1), &problem));
  EXPECT_EQ(problem, "nested deeper than the limit of 64 levels");
  EXPECT_EQ(JsonNestingDepth(Nested(1000000)), kMaxJsonDepth + 1);  // it stops counting past the limit
}

TEST(BoundedJson, BracketsInsideStringsDoNotCount) {
  const std::string brackets(1000, '[');
  for (std::string text : {"\"" + brackets + "\"", R"(["\"" , ")" + brackets + R"("])",
                           R"(["\\", ")" + brackets + "\"]", std::string(R"({"[[[": "{{{\\\"[["})")}) {
    SCOPED_TRACE(text);
    std::string problem;
    EXPECT_TRUE(ParseBoundedJson(text, &problem)) << problem;
    EXPECT_LE(JsonNestingDepth(text), 1);
  }
}

TEST(BoundedJson, WhatIsNotOneJsonValueSaysWhy) {
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty"},
      {" \n", "empty"},
      {"{\"a\": 1", "not valid JSON"},
      {"{} {}", "not valid JSON"},
      {std::string("{}\0{}", 5), "a NUL byte at offset 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string problem;
    EXPECT_FALSE(ParseBoundedJson(c.text, &problem));
    EXPECT_EQ(problem, c.why);
  }
}

}  // namespace
}  // namespace engine
