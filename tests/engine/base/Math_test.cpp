// Rotations, matrices and colour parsing of engine/base/Math.h.
#include "engine/base/Math.h"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

// This is an absolute tolerance per component. Checks that gather more rounding error pass a wider
// one of their own.
constexpr float kTol = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Two quaternions are the same rotation when they turn the three axes alike.
void ExpectSameRotation(Quat a, Quat b, float tol = kTol) {
  // Comparing the components of the quaternions would fail for q and -q, which turn everything
  // alike. Three axes are enough, since a rotation is linear.
  for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()}) ExpectNear(a * axis, b * axis, tol);
}

// Shortest distance between two angles in degrees.
float AngleGap(float a, float b) {
  // For 359.9 and 0.1 the plain difference is 359.8, and the smaller of that and its complement
  // gives the true gap of 0.2.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

// fmod keeps the sign of its argument, so negative results need a full turn added: -370 becomes
// -10 and then 350.
float Wrap(float deg) {
  float d = std::fmod(deg, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

TEST(Quat, EulerAnglesRoundTripEveryAngleInRange) {
  // The x angles stay strictly between -90 and 90, where the angles read back are the ones put in.
  // The y and z angles may lie outside one turn: {20, 400, -370} should come back as (20, 40,
  // 350).
  const Vec3 cases[] = {
      {0, 0, 0},      {30, 0, 0},      {0, 45, 0},     {0, 0, 60},      {10, 20, 30},  {-30, -40, -50},
      {89, 10, 20},   {-89, 200, 300}, {45, 180, 90},  {0, 359.5f, 0},  {20, 400, -370}, {-10, 720, 45},
      {60, 135, 225}, {5, 270, 350},   {-60, 90, 180}, {0.5f, 0.5f, 0.5f},
  };
  for (Vec3 in : cases) {
    SCOPED_TRACE(testing::Message() << "euler (" << in.x << ", " << in.y << ", " << in.z << ")");
    Vec3 out = Quat::Euler(in).EulerAngles();
    for (float v : {out.x, out.y, out.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // The gap is measured around the circle, so an angle of 0 that comes back as 359.9999 still
    // passes.
    EXPECT_LT(AngleGap(out.x, Wrap(in.x)), 1e-3f) << out.x;
    EXPECT_LT(AngleGap(out.y, Wrap(in.y)), 1e-3f) << out.y;
    EXPECT_LT(AngleGap(out.z, Wrap(in.z)), 1e-3f) << out.z;
  }
}

// At x = 90 or -90 the y and z turns share an axis, and an x of 120 can also be written with an x
// of 60, so the angles themselves need not come back. Only the rotation rebuilt from them is
// compared.
TEST(Quat, EulerAnglesOfAnyRotationRebuildTheSameRotation) {
  // The fixed seed makes a failure repeat from run to run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> deg(-360, 360);
  std::vector<Quat> rotations = {Quat::Euler(90, 30, 40), Quat::Euler(-90, 10, 70), Quat::Euler(120, 0, 0),
                                 Quat::AngleAxis(180, {1, 1, 0})};
  for (int i = 0; i < 200; ++i) rotations.push_back(Quat::Euler(deg(rng), deg(rng), deg(rng)));
  for (Quat q : rotations) {
    Vec3 e = q.EulerAngles();
    SCOPED_TRACE(testing::Message() << "angles (" << e.x << ", " << e.y << ", " << e.z << ")");
    ExpectSameRotation(Quat::Euler(e), q, 2e-3f);
  }
}

TEST(Quat, EulerTurnsZThenXThenYInTheLeftHandedFrame) {
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
  // The right operand acts first, so this product turns about z, then x, then y.
  Quat composed = Quat::Euler(0, 50, 0) * Quat::Euler(20, 0, 0) * Quat::Euler(0, 0, 70);
  ExpectSameRotation(Quat::Euler(20, 50, 70), composed);
}

TEST(Quat, RotatesVectorsAboutAnAxis) {
  ExpectNear(Quat::AngleAxis(90, Vec3::Up()) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::AngleAxis(180, {1, 1, 0}) * Vec3::Right(), Vec3::Up());    // axis need not be unit
  ExpectNear(Quat::AngleAxis(120, {1, 1, 1}) * Vec3::Right(), Vec3::Up());    // cycles x -> y -> z
  // A turn of +90 about forward takes right to up, so -90 takes x to -y; the part along the axis,
  // z = 5, is unchanged.
  ExpectNear(Quat::AngleAxis(-90, Vec3::Forward()) * Vec3{2, 0, 5}, {0, -2, 5});
  ExpectNear(Quat::AngleAxis(45, Vec3{}) * Vec3{1, 2, 3}, {1, 2, 3});          // no axis: no turn
}

// The axis of b is not of unit length, so this also relies on AngleAxis normalizing it. If it did
// not, the length check at the end could fail.
TEST(Quat, ProductAppliesTheRightOperandFirstAndInverseUndoes) {
  Quat a = Quat::Euler(10, 80, -30), b = Quat::AngleAxis(70, {0.3f, -1, 2});
  Vec3 v{1.5f, -2, 0.25f};
  ExpectNear((a * b) * v, a * (b * v));
  ExpectNear(a.Inverse() * (a * v), v);
  ExpectSameRotation(a * a.Inverse(), Quat::Identity());
  EXPECT_NEAR((a * v).Length(), v.Length(), kTol);
}

TEST(Quat, LookRotationPointsForwardWithUpKeptUp) {
  // The directions are mostly not unit vectors, and the result must depend on their direction
  // alone.
  for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -3}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 1}}) {
    Quat q = Quat::LookRotation(dir);
    ExpectNear(q * Vec3::Forward(), dir.Normalized());
    Vec3 up = q * Vec3::Up();
    EXPECT_GT(up.y, 0);                                   // stays on the side of the world up
    EXPECT_NEAR(Vec3::Dot(q * Vec3::Right(), Vec3::Up()), 0, kTol);  // no roll
  }
  ExpectSameRotation(Quat::LookRotation(Vec3::Forward()), Quat::Identity());
  // Up parallel to forward still gives a rotation that looks that way.
  ExpectNear(Quat::LookRotation(Vec3::Up()) * Vec3::Forward(), Vec3::Up());
  // Looking straight down, the default up is opposite to forward and cannot fix the roll, so only
  // the forward direction is checked.
  ExpectNear(Quat::LookRotation({0, -2, 0}) * Vec3::Forward(), {0, -1, 0});
}

// The quarter points test the constant speed: a quarter of a 90 degree arc must be 22.5 degrees.
// Blending the components and normalizing would miss that slightly.
TEST(Quat, SlerpTakesTheShortArcAtConstantSpeed) {
  Quat a = Quat::Identity(), b = Quat::AngleAxis(90, Vec3::Up());
  ExpectSameRotation(Quat::Slerp(a, b, 0), a);
  ExpectSameRotation(Quat::Slerp(a, b, 1), b);
  ExpectSameRotation(Quat::Slerp(a, b, 0.5f), Quat::AngleAxis(45, Vec3::Up()));
  ExpectSameRotation(Quat::Slerp(a, b, 0.25f), Quat::AngleAxis(22.5f, Vec3::Up()));
  // Seen as four numbers, negB lies on the far side from a. Without a sign flip the halfway point
  // would be 135 degrees the other way round instead of 45.
  Quat negB{-b.x, -b.y, -b.z, -b.w};  // the same rotation written the other way round
  ExpectSameRotation(Quat::Slerp(a, negB, 0.5f), Quat::AngleAxis(45, Vec3::Up()));
  ExpectSameRotation(Quat::Slerp(a, b, 2.0f), b);  // t is clamped
}

TEST(Quat, NormalizedHasUnitLengthAndZeroBecomesIdentity) {
  Quat q = Quat(1, 2, 3, 4).Normalized();
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6f);
  // Normalizing must keep the proportions, and w / x was 4 / 1 before it.
  EXPECT_NEAR(q.w / q.x, 4.0f, 1e-5f);
  // A zero quaternion has no length to divide by, so it needs a case of its own to avoid NaN.
  EXPECT_EQ(Quat(0, 0, 0, 0).Normalized(), Quat::Identity());
}

void ExpectIdentity(const Mat4& m, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), r == c ? 1.0f : 0.0f, tol) << "at " << r << "," << c;
}

// The point (1, 1, 1) is scaled to (2, 3, 4), turned to (4, 3, -2) and moved to (14, 23, 28).
// MultiplyVector leaves out the last step, as a direction has no position.
TEST(Mat4, TrsScalesThenRotatesThenTranslates) {
  Quat r = Quat::Euler(0, 90, 0);
  Mat4 m = Mat4::TRS({10, 20, 30}, r, {2, 3, 4});
  ExpectNear(m.MultiplyPoint({1, 1, 1}), Vec3{10, 20, 30} + r * Vec3{2, 3, 4});
  ExpectNear(m.MultiplyVector({1, 1, 1}), r * Vec3{2, 3, 4});
  EXPECT_FLOAT_EQ(m.at(0, 3), 10);  // column-major: translation in the last column
  // Column-major storage puts row r, column c at index c * 4 + r, so row 0 of column 3 is element
  // 12.
  EXPECT_FLOAT_EQ(m.m[12], 10);
}

// The two orders give different results: in b * a the translation (1, 2, 3) is doubled as well.
// Checking both shows up a product with its operands swapped.
TEST(Mat4, ProductAppliesTheRightOperandFirst) {
  Mat4 a = Mat4::TRS({1, 2, 3}, Quat::Euler(30, 0, 0), {1, 1, 1});
  Mat4 b = Mat4::TRS({0, 0, 0}, Quat::Identity(), {2, 2, 2});
  Vec3 p{1, -1, 2};
  ExpectNear((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)));
  ExpectNear((b * a).MultiplyPoint(p), b.MultiplyPoint(a.MultiplyPoint(p)));
}

TEST(Mat4, InverseTimesMatrixIsIdentity) {
  // The perspective matrix has a last row other than (0, 0, 0, 1), so an inverse written only for
  // scale, rotation and translation would fail on it.
  const Mat4 matrices[] = {
      Mat4::TRS({3, -4, 5}, Quat::Euler(10, 20, 30), {1, 2, 0.5f}),
      Mat4::TRS({-100, 0, 2}, Quat::AngleAxis(170, {1, 1, 0}), {0.01f, 1, 8}),
      Mat4::Perspective(60, 9.0f / 16, 0.3f, 1000),
      Mat4::Ortho(-5.4f, 5.4f, -9.6f, 9.6f, -10, 10),
  };
  for (const Mat4& m : matrices) {
    ExpectIdentity(m.Inverse() * m, 1e-4f);
    ExpectIdentity(m * m.Inverse(), 1e-4f);
  }
  // A y scale of 0 flattens space, so no inverse exists. The agreed answer is a matrix of zeros,
  // which callers can meet instead of NaN or infinity.
  Mat4 singular = Mat4::TRS({1, 2, 3}, Quat::Identity(), {1, 0, 1});
  for (float v : singular.Inverse().m) EXPECT_EQ(v, 0.0f);
}

TEST(Mat4, ProjectionsMapNearToMinusOneAndFarToPlusOne) {
  // The arguments are left, right, bottom, top, near and far. The centre of that box is (0, 1, 6),
  // which is why it maps to the origin below.
  Mat4 ortho = Mat4::Ortho(-2, 2, -1, 3, 1, 11);
  ExpectNear(ortho.MultiplyPoint({-2, -1, 1}), {-1, -1, -1});
  ExpectNear(ortho.MultiplyPoint({2, 3, 11}), {1, 1, 1});
  ExpectNear(ortho.MultiplyPoint({0, 1, 6}), {0, 0, 0});

  Mat4 persp = Mat4::Perspective(90, 2, 1, 100);
  // These results hold only if MultiplyPoint divides by w, which for this projection is the
  // distance along +z.
  ExpectNear(persp.MultiplyPoint({0, 0, 1}), {0, 0, -1});
  ExpectNear(persp.MultiplyPoint({0, 0, 100}), {0, 0, 1});
  // fov 90: the top edge at distance d is at y = d; aspect 2: the right edge at x = 2d.
  ExpectNear(persp.MultiplyPoint({20, 10, 10}), {1, 1, persp.MultiplyPoint({0, 0, 10}).z});
  // The growth is far from even: with near 1 and far 100, distance 10 is already at about 0.82 and
  // distance 20 at about 0.92.
  EXPECT_LT(persp.MultiplyPoint({0, 0, 10}).z, persp.MultiplyPoint({0, 0, 20}).z);  // depth grows with +z
}

TEST(Color, ParseHtmlAcceptsHexFormsAndNames) {
  struct Case {
    const char* text;
    Color expected;
  };
  // In the short form each digit is doubled, so #f80 reads as FF, 88, 00. Alpha is 1 unless an
  // eight-digit form gives it. Names ignore case, and "green" is the half-bright 128 while "lime"
  // is the full 255.
  const Case cases[] = {
      {"#FF6AAC", {1, 0x6A / 255.0f, 0xAC / 255.0f, 1}},
      {"#ff6aac", {1, 0x6A / 255.0f, 0xAC / 255.0f, 1}},
      {"#FF6AAC80", {1, 0x6A / 255.0f, 0xAC / 255.0f, 0x80 / 255.0f}},
      {"#000000", {0, 0, 0, 1}},
      {"#f80", {1, 0x88 / 255.0f, 0, 1}},
      {"#FfF", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},
      {"Red", {1, 0, 0, 1}},
      {"GREY", {0.5019608f, 0.5019608f, 0.5019608f, 1}},
      {"gray", {0.5019608f, 0.5019608f, 0.5019608f, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"fuchsia", {1, 0, 1, 1}},
      {"lime", {0, 1, 0, 1}},
      {"green", {0, 128 / 255.0f, 0, 1}},
      {"orange", {1, 165 / 255.0f, 0, 1}},
      {"darkblue", {0, 0, 139 / 255.0f, 1}},
      {"lightblue", {173 / 255.0f, 216 / 255.0f, 230 / 255.0f, 1}},
      {"black", {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Color::ParseHtml(c.text);
    // The comparisons below dereference the result, so a failed parse has to stop the test here.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_NEAR(parsed->r, c.expected.r, 1e-6f);
    EXPECT_NEAR(parsed->g, c.expected.g, 1e-6f);
    EXPECT_NEAR(parsed->b, c.expected.b, 1e-6f);
    EXPECT_NEAR(parsed->a, c.expected.a, 1e-6f);
  }
}

TEST(Color, ParseHtmlRejectsEverythingElse) {
  // Only 3, 6 or 8 digits are accepted, so #1234 is not read as a short form with alpha. Blanks
  // are not trimmed and a name must match whole, which rules out "reddish". "#-12" has a valid
  // length and is caught only if each character is checked, as a general number parser could take
  // the sign.
  for (const char* bad : {"", "#", "#12", "#1234", "#12345", "#1234567", "#123456789", "#GG0000", "#FF6AA-",
                          "FF6AAC", "#FF6AAC ", " red", "rouge", "reddish", "dark blue", "#-12", "0x112233"}) {
    EXPECT_FALSE(Color::ParseHtml(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(Color, ToHexWritesUpperCaseRgbaAndReadsBack) {
  EXPECT_EQ(Color(1, 0x6A / 255.0f, 0xAC / 255.0f).ToHex(), "#FF6AACFF");
  EXPECT_EQ(Color::Clear().ToHex(), "#00000000");
  // 1.5 and -0.2 are clamped to FF and 00, and 0.5 * 255 = 127.5 rounds up to 128, which is 80 in
  // hex.
  EXPECT_EQ(Color(1.5f, -0.2f, 0.5f, 0.5f).ToHex(), "#FF008080");  // clamped, rounded
  for (const char* name : {"red", "cyan", "blue", "darkblue", "lightblue", "purple", "yellow", "lime", "fuchsia",
                           "white", "silver", "grey", "gray", "black", "orange", "brown", "maroon", "green",
                           "olive", "navy", "teal", "aqua", "magenta"}) {
    auto named = Color::ParseHtml(name);
    ASSERT_TRUE(named.has_value()) << name;
    // This comparison is exact, without a tolerance, so each named colour must hold the same float
    // that parsing its byte value gives. A constant rounded to a few decimals could fail here
    // though it passes the table above.
    EXPECT_EQ(Color::ParseHtml(named->ToHex()), named) << name;
  }
}

}  // namespace
}  // namespace engine
