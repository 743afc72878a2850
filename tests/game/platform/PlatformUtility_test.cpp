// Device classification on every profile and on screens made to sit on the
// thresholds, and the two vibrations.
#include "game/platform/PlatformUtility.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using testing_support::TestWorld;

namespace {

// One row of the profile table: the device name handed to the test world and the answers expected
// for it. The two shape flags are nested, so a row with longer215 set needs longer16to9 set as
// well.
struct ProfileCase {
  const char* device;
  float scale;
  bool tablet, longer16to9, longer215;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the namespace of
// ProfileCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.device; }

class PlatformProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(PlatformProfileTest, EachProfileIsClassifiedByItsDensityAndShape) {
  const ProfileCase& c = GetParam();
  // The world has to exist before the checks: the PlatformUtility calls are static and take no
  // world, so their answers come from the device set up here.
  TestWorld tw({.device = c.device, .useDataDir = false});
  EXPECT_FLOAT_EQ(PlatformUtility::ScreenScale(), c.scale);
  EXPECT_EQ(PlatformUtility::IsTablet(), c.tablet);
  EXPECT_EQ(PlatformUtility::IsLongerThan16to9(), c.longer16to9);
  EXPECT_EQ(PlatformUtility::IsLongerThan215to100(), c.longer215);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, PlatformProfileTest,
    ::testing::Values(
        // 360 x 640 dp: a phone; 1.777... is not longer than 1.8.
        ProfileCase{"android-phone", 3.0f, false, false, false},
        // 2340 / 1080 = 2.1666...
        ProfileCase{"android-phone-tall", 2.75f, false, true, true},
        // 768 x 1024 dp.
        ProfileCase{"android-tablet", 2.0f, true, false, false},
        // 390 x 844 dp; 2532 / 1170 = 2.164...
        ProfileCase{"iphone", 3.0f, false, true, true},
        // Desktop and browser are never tablets, whatever their size.
        ProfileCase{"desktop", 1.0f, false, false, false}, ProfileCase{"web", 1.0f, false, false, false}),
    [](const auto& info) {
      // GoogleTest refuses dashes in the names of parameterised tests, so "android-phone-tall"
      // becomes "android_phone_tall". The results must also stay unique within the suite.
      std::string name = info.param.device;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

struct ShapeCase {
  const char* name;
  int width, height;
  bool longer16to9, longer215;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class PlatformShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PlatformShapeTest, TheAspectThresholdsAreOnePointEightAndTwoPointOneFive) {
  const ShapeCase& c = GetParam();
  TestWorld tw({.useDataDir = false});
  // Both orientations must give the same answer, so the ratio is long side over short side: 1000 x
  // 1800 and 1800 x 1000 are both 1.8. The device is changed in place, so a value remembered from
  // an earlier call would fail here.
  for (bool landscape : {false, true}) {
    tw->device().width = landscape ? c.height : c.width;
    tw->device().height = landscape ? c.width : c.height;
    EXPECT_EQ(PlatformUtility::IsLongerThan16to9(), c.longer16to9) << (landscape ? "landscape" : "portrait");
    EXPECT_EQ(PlatformUtility::IsLongerThan215to100(), c.longer215) << (landscape ? "landscape" : "portrait");
  }
}

// Each threshold gets a screen just below it and one exactly on it. 1799 / 1000 = 1.799 is not
// longer but 1800 / 1000 = 1.8 is, so reaching the threshold counts; 2.149 and 2.15 show the same
// for the second one.
INSTANTIATE_TEST_SUITE_P(Shapes, PlatformShapeTest,
                         ::testing::Values(ShapeCase{"sixteen_by_nine", 1080, 1920, false, false},
                                           ShapeCase{"just_under_1_8", 1000, 1799, false, false},
                                           ShapeCase{"exactly_1_8", 1000, 1800, true, false},
                                           ShapeCase{"two_to_one", 1080, 2160, true, false},
                                           ShapeCase{"just_under_2_15", 1000, 2149, true, false},
                                           ShapeCase{"exactly_2_15", 1000, 2150, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformTabletTest, TheTabletLineIs480By640DensityIndependentPixels) {
  TestWorld tw({.useDataDir = false});
  auto& d = tw->device();
  d.density = 2;
  // At density 2 the first screen is exactly 480 x 640 dp and counts. 958 gives 479 and 1278 gives
  // 639, so one side falling short is enough to fail. The last screen is the first one turned on
  // its side.
  for (auto [w, h, tablet] : {std::tuple{960, 1280, true}, std::tuple{958, 1280, false}, std::tuple{960, 1278, false},
                              std::tuple{1280, 960, true}}) {
    d.width = w;
    d.height = h;
    EXPECT_EQ(PlatformUtility::IsTablet(), tablet) << w << " x " << h;
  }
  // The density is still 2, so this is the 480 x 640 dp screen again with only the platform
  // changed.
  d.platform = engine::Platform::IPhonePlayer;
  d.width = 960;
  d.height = 1280;
  EXPECT_TRUE(PlatformUtility::IsTablet()) << "an iPad counts";
}

TEST(PlatformVibrationTest, TheTwoVibrationsLastThreeAndSixMilliseconds) {
  TestWorld tw({.useDataDir = false});
  PlatformUtility::VibrateVeryShort();
  PlatformUtility::VibrateShort();
  auto lines = tw.TraceOf("vibrate");
  // An assertion that stops the test, because the lines below index both entries. They are
  // expected in the order of the calls.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["ms"], 3);
  EXPECT_EQ(lines[1]["ms"], 6);
}

}  // namespace
