// Build settings: range-checked numbers fall back to their default with a
// warning that names the key; files that are not one JSON object are refused.
#include "engine/base/Settings.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/Log.h"
#include "tests/engine/base/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sys/stat.h>

namespace engine {
namespace {

// Each test gets its own list of warnings, filled by a log listener that lives as long as the
// fixture. Log is reached through static calls, so its echo setting and the listener outlast a
// test unless the destructor puts both back.
class SettingsTest : public ::testing::Test {
protected:
  SettingsTest() {
    Log::SetEcho(false);
    // Other levels are dropped, so the size of warnings_ counts warnings alone. The text arrives
    // as a view that owns nothing, and emplace_back turns it into a string that is still good
    // after the callback returns.
    listener_ = Log::AddListener([this](LogLevel level, std::string_view text, bool) {
      if (level == LogLevel::Warning) warnings_.emplace_back(text);
    });
  }
  // The listener holds this fixture's address, so it has to be removed here, before warnings_ is
  // destroyed; a later log line would otherwise write into a dead vector.
  ~SettingsTest() override {
    Log::RemoveListener(listener_);
    Log::SetEcho(true);
  }
  std::vector<std::string> warnings_;
  int listener_ = 0;
};

struct RangeCase {
  const char* value;  // JSON text, as --set KEY=VALUE gives it
  double expected;    // GetNumberInRange("k", 30, 0.01, 86400)
  bool warns;
};

// Both ends of the range belong to it: 0.01 and 86400 are kept, while 86400.001 gives 30. A value
// of the wrong type takes the same way out as a number that is too large, with the same message.
TEST_F(SettingsTest, NumbersOutsideTheirRangeBecomeTheDefaultWithAWarning) {
  const RangeCase cases[] = {
      {"45", 45, false},
      {"0.01", 0.01, false},
      {"86400", 86400, false},
      {"86400.001", 30, true},
      {"1e10", 30, true},  // froze start-up once: an upload wait that overflowed its clock
      {"0", 30, true},
      {"-1", 30, true},
      {"\"fast\"", 30, true},
      {"true", 30, true},
      {"[1]", 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Settings s;
    ASSERT_TRUE(s.ApplyOverride(std::string("k=") + c.value));
    // Cleared between the override and the read, so the count below covers what GetNumberInRange
    // says and nothing from ApplyOverride.
    warnings_.clear();
    EXPECT_EQ(s.GetNumberInRange("k", 30, 0.01, 86400), c.expected);
    // An assertion rather than an expectation, because warnings_[0] is read next and must exist.
    ASSERT_EQ(warnings_.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_THAT(warnings_[0], testing::HasSubstr("is not a number from 0.01 to 86400; using 30"));
    }
  }
}

// One Settings serves all the values, as a later override of k replaces the earlier one. A
// fraction is refused here, so 1.5 gives 50, whereas plain GetInt cuts 2.9 down to 2.
TEST_F(SettingsTest, WholeNumbersOutsideTheirRangeBecomeTheDefaultWithAWarning) {
  Settings s;
  s.ApplyOverride("k=45");
  EXPECT_EQ(s.GetIntInRange("k", 50, 1, 1000), 45);
  s.ApplyOverride("k=1000");
  EXPECT_EQ(s.GetIntInRange("k", 50, 1, 1000), 1000);
  EXPECT_TRUE(warnings_.empty());
  // 0 and 1001 lie one step outside the range. 1e10 is whole but too large, and "7" is a string
  // even though it holds a digit. 18446744073709551615 is 2^64 - 1, which would become -1 if it
  // were forced into a signed 64-bit number.
  for (const char* bad : {"0", "1001", "1.5", "1e10", "\"7\"", "18446744073709551615", "-9223372036854775808"}) {
    SCOPED_TRACE(bad);
    s.ApplyOverride(std::string("k=") + bad);
    warnings_.clear();
    EXPECT_EQ(s.GetIntInRange("k", 50, 1, 1000), 50);
    ASSERT_EQ(warnings_.size(), 1u);
    // The key and the range are matched apart, since the value printed between them differs from
    // row to row.
    EXPECT_THAT(warnings_[0], testing::HasSubstr("k = "));
    EXPECT_THAT(warnings_[0], testing::HasSubstr("is not a whole number from 1 to 1000; using 50"));
  }
}

// Without a range of its own a whole number still has the range of long
// long: 1e300 converted to it was undefined behaviour.
TEST_F(SettingsTest, AnyWholeNumberOutsideLongLongIsTheDefaultWithAWarning) {
  struct Case {
    const char* value;
    long long expected;  // GetInt("app.version_code", 7)
    const char* shown;   // in the warning; null: none
  };
  // The limits are tested at their edges: LLONG_MIN itself is accepted, and 9223372036854775808,
  // which is LLONG_MAX + 1, is the smallest positive number here to be refused. A fraction inside
  // the range is cut towards zero without a warning, so 2.9 reads as 2.
  const Case cases[] = {
      {"12", 12, nullptr},
      {"2.9", 2, nullptr},
      {"-9223372036854775808", LLONG_MIN, nullptr},
      {"1e300", 7, "1e+300"},
      {"-1e300", 7, "-1e+300"},
      {"9223372036854775808", 7, "9223372036854775808"},
      {"18446744073709551615", 7, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Settings s;
    ASSERT_TRUE(s.ApplyOverride(std::string("app.version_code=") + c.value));
    warnings_.clear();
    EXPECT_EQ(s.GetInt("app.version_code", 7), c.expected);
    // The shown text doubles as the flag for a warning: null means that the read must stay silent.
    ASSERT_EQ(warnings_.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_THAT(warnings_[0], testing::HasSubstr("app.version_code = " + std::string(c.shown) +
                                                   " is not a whole number from -9223372036854775808 to "
                                                   "9223372036854775807; using 7"));
    }
  }
}

// No override is applied, so neither key exists. Absence is kept apart from a bad value: both give
// the default, but a bad value also warns.
TEST_F(SettingsTest, AMissingEntryIsTheDefaultWithoutAWord) {
  Settings s;
  EXPECT_EQ(s.GetNumberInRange("analytics.upload_interval_s", 30, 0.01, 86400), 30);
  EXPECT_EQ(s.GetIntInRange("analytics.batch_size", 50, 1, 1000), 50);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SettingsTest, OnlyOneJsonObjectIsASettingsFile) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  // The NUL row needs its explicit length of 10: the object takes 8 characters, then come the NUL
  // and one brace. Built without a length, the string would end at the NUL and hold just the valid
  // object.
  const Case cases[] = {
      {"an object", R"({"a": {"b": 1}})", true},
      {"an array", "[1]", false},
      {"text after the object", R"({"a": 1} x)", false},
      {"a NUL and more after the object", std::string(R"({"a": 1})" "\0{", 10), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Settings::Parse(c.text).has_value(), c.ok);
  }
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(Settings::Load(dir.path(), &error));
  EXPECT_THAT(error, testing::HasSubstr("not a regular file"));
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0644), 0);
  EXPECT_FALSE(Settings::Load(dir / "fifo.json", &error));  // refused, not opened: it would block
  EXPECT_THAT(error, testing::HasSubstr("not a regular file"));
  // The text is well-formed JSON, so its size is the one thing to refuse: 7 characters before the
  // x's and 2 after them put it 9 bytes over the limit. The unnamed stream closes at the end of
  // this statement, so the whole file is on disk before Load looks at it.
  std::ofstream(dir / "big.json") << "{\"a\": \"" << std::string(Settings::kMaxFileBytes, 'x') << "\"}";
  EXPECT_FALSE(Settings::Load(dir / "big.json", &error));
  EXPECT_THAT(error, testing::HasSubstr("larger than"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// --set k=[[[...]]] 60,000 deep once crashed the program on its first use
// of the value (each level one call deeper); past the limit it is refused.
TEST_F(SettingsTest, AnOverrideNestedPastTheLimitIsRefusedAndTheKeyKeepsItsValue) {
  Settings s;
  s.Set("k", 5);
  // The brackets balance, which makes this valid JSON of 120,000 characters; depth alone is the
  // reason to refuse it.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  EXPECT_FALSE(s.ApplyOverride("k=" + deep));
  EXPECT_EQ(s.GetInt("k"), 5);
  // Nothing cleared the list since the test began, so this also shows that Set and GetInt raised
  // no warning of their own.
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_THAT(warnings_[0], testing::HasSubstr("--set k="));
  EXPECT_THAT(warnings_[0], testing::HasSubstr("nested deeper than the limit of 64 levels; k keeps its value"));

  // The limit is inclusive: exactly kMaxJsonDepth levels pass, and the array then replaces the 5
  // that survived the refused override.
  const std::string atTheLimit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(s.ApplyOverride("k=" + atTheLimit));
  EXPECT_TRUE(s.Find("k")->is_array());
}

}  // namespace
}  // namespace engine
