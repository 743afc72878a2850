// The browser build's stand-ins for floating-point to_chars / from_chars
// against the standard library's own results.
#include "engine/base/Portability.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// Runs the same input through the engine::port conversions and through the standard library's
// to_chars and from_chars, then compares the outcome. Float text is made by PortText and StdText
// over a fixed table and over random bit patterns; reading is a parameterised suite with one
// ReadCase per test, where error code, stop position and value must agree. Error codes go through
// Why, so a mismatch prints a message and not a bare enum; it is declared here because PortText
// calls it before its definition.
std::string Why(std::errc ec);

std::string StdText(float v) {
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, v);
  // to_chars writes no terminating NUL, so r.ptr is what marks the end of the text.
  return std::string(text, r.ptr);
}

std::string PortText(float v) {
  char text[64];
  auto r = engine::port::PrintfFloatToChars(text, text + sizeof text, v);
  // An ASSERT macro would not compile in a function that returns a value, so a failure is recorded
  // and the text is still returned.
  EXPECT_EQ(Why(r.ec), Why(std::errc()));
  return std::string(text, r.ptr);
}

TEST(PortabilityTest, FloatTextMatchesTheStandardLibraryOnATableOfValues) {
  const float table[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.5f, 1.5f, 2.25f, 100.0f, 1e6f, 1e7f, 1.5e7f, 123456789.0f,
                         1e10f, 1e-4f, 1e-5f, 0.0001234f, 3.14159265f, 1.0f / 3.0f, 16777216.0f, 16777217.0f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::epsilon(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (float v : table) EXPECT_EQ(PortText(v), StdText(v)) << "value " << StdText(v);
}

TEST(PortabilityTest, FloatTextMatchesTheStandardLibraryOnRandomBitPatterns) {
  std::mt19937 random(15);
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = engine::port::BitCast<float>(uint32_t(random()));
    // NaN patterns are left out of the text comparison.
    if (std::isnan(v)) continue;
    ASSERT_EQ(PortText(v), StdText(v)) << "bits " << engine::port::BitCast<uint32_t>(v);
    ++compared;
  }
  // About one pattern in 256 has an exponent of all ones and is skipped as NaN, so roughly 19920
  // of 20000 remain; the floor shows that the loop really compared values.
  EXPECT_GT(compared, 19000);
}

TEST(PortabilityTest, FloatTextReportsATooSmallBuffer) {
  // The text 3.14159 needs seven characters and cannot fit in four.
  char text[4];
  auto r = engine::port::PrintfFloatToChars(text, text + sizeof text, 3.14159f);
  EXPECT_EQ(Why(r.ec), Why(std::errc::value_too_large));
}

struct ReadCase {
  const char* name;
  const char* text;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " \"" << c.text << "\""; }

std::string Why(std::errc ec) { return std::make_error_code(ec).message(); }

class PortabilityReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(PortabilityReadTest, ReadsADoubleAsTheStandardLibraryDoes) {
  std::string text = GetParam().text;
  double expected = -7, actual = -7;
  auto e = std::from_chars(text.data(), text.data() + text.size(), expected);
  auto a = engine::port::StrtodDoubleFromChars(text.data(), text.data() + text.size(), actual);
  EXPECT_EQ(Why(a.ec), Why(e.ec));
  // The stop position counts as much as the value: "3.5kg" ends at offset 3, "1e" at 1 because the
  // exponent has no digits, and "0x10" at 1 after the plain zero.
  EXPECT_EQ(a.ptr - text.data(), e.ptr - text.data());
  if (e.ec == std::errc()) {
    // NaN is unequal to itself, so EXPECT_EQ would fail even when both readers return it.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(actual));
    else
      EXPECT_EQ(actual, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PortabilityReadTest,
                         testing::Values(ReadCase{"integer", "42"}, ReadCase{"negative", "-2.5"},
                                         ReadCase{"exponent", "1.25e-3"}, ReadCase{"leading_dot", ".5"},
                                         ReadCase{"trailing_text", "3.5kg"}, ReadCase{"dangling_exponent", "1e"},
                                         ReadCase{"plus_sign", "+1"}, ReadCase{"leading_blank", " 1"},
                                         ReadCase{"hexadecimal", "0x10"}, ReadCase{"negative_hexadecimal", "-0x1p3"}, ReadCase{"empty", ""},
                                         ReadCase{"sign_only", "-"}, ReadCase{"infinity", "inf"},
                                         ReadCase{"not_a_number", "nan"}, ReadCase{"huge", "1e400"},
                                         ReadCase{"float_short_form", "0.1"},
                                         ReadCase{"long_digits", "3.14159265358979323846264338327950288419716939937510"}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(PortabilityTest, BitCastKeepsTheBits) {
  // 1.0f has sign 0, biased exponent 127 and an empty fraction, which gives 0x3f800000.
  EXPECT_EQ(engine::port::BitCast<uint32_t>(1.0f), 0x3f800000u);
  EXPECT_EQ(engine::port::BitCast<float>(0xc0000000u), -2.0f);
}

}  // namespace
