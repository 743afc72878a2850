// Easing curves: endpoints, reference values of the usual curves, the mirror
// between In and Out forms, and lookup by name.
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Checks the easing functions through one table of names, functions and sampled values. The first
// test calls each function directly, and the last uses the same rows to check that name and
// function lead to each other. The middle test builds its names from a family and a prefix, so it
// depends on the lookup as well as on the curves.
struct EaseCase {
  const char* name;
  EaseFunction ease;
  float at25, at50, at75;  // reference values at a quarter, half and three quarters
};

// Values are rounded to six decimals. For example, InQuad at 0.25 is 0.25 * 0.25 = 0.0625, and
// OutQuad there is 1 - 0.75 * 0.75 = 0.4375. The Back and Elastic rows leave the range 0 to 1 on
// purpose, so a clamped result would fail.
const EaseCase kCurves[] = {
    {"Linear", Ease::Linear, 0.25f, 0.5f, 0.75f},
    {"InSine", Ease::InSine, 0.076120f, 0.292893f, 0.617317f},
    {"OutSine", Ease::OutSine, 0.382683f, 0.707107f, 0.923880f},
    {"InOutSine", Ease::InOutSine, 0.146447f, 0.500000f, 0.853553f},
    {"InQuad", Ease::InQuad, 0.062500f, 0.250000f, 0.562500f},
    {"OutQuad", Ease::OutQuad, 0.437500f, 0.750000f, 0.937500f},
    {"InOutQuad", Ease::InOutQuad, 0.125000f, 0.500000f, 0.875000f},
    {"InCubic", Ease::InCubic, 0.015625f, 0.125000f, 0.421875f},
    {"OutCubic", Ease::OutCubic, 0.578125f, 0.875000f, 0.984375f},
    {"InOutCubic", Ease::InOutCubic, 0.062500f, 0.500000f, 0.937500f},
    {"InQuart", Ease::InQuart, 0.003906f, 0.062500f, 0.316406f},
    {"OutQuart", Ease::OutQuart, 0.683594f, 0.937500f, 0.996094f},
    {"InOutQuart", Ease::InOutQuart, 0.031250f, 0.500000f, 0.968750f},
    {"InQuint", Ease::InQuint, 0.000977f, 0.031250f, 0.237305f},
    {"OutQuint", Ease::OutQuint, 0.762695f, 0.968750f, 0.999023f},
    {"InOutQuint", Ease::InOutQuint, 0.015625f, 0.500000f, 0.984375f},
    {"InExpo", Ease::InExpo, 0.005524f, 0.031250f, 0.176777f},
    {"OutExpo", Ease::OutExpo, 0.823223f, 0.968750f, 0.994476f},
    {"InOutExpo", Ease::InOutExpo, 0.015625f, 0.500000f, 0.984375f},
    {"InCirc", Ease::InCirc, 0.031754f, 0.133975f, 0.338562f},
    {"OutCirc", Ease::OutCirc, 0.661438f, 0.866025f, 0.968246f},
    {"InOutCirc", Ease::InOutCirc, 0.066987f, 0.500000f, 0.933013f},
    {"InBack", Ease::InBack, -0.064137f, -0.087698f, 0.182590f},
    {"OutBack", Ease::OutBack, 0.817410f, 1.087697f, 1.064137f},
    {"InOutBack", Ease::InOutBack, -0.099682f, 0.500000f, 1.099682f},
    {"InElastic", Ease::InElastic, -0.005524f, -0.015625f, 0.088388f},
    {"OutElastic", Ease::OutElastic, 0.911612f, 1.015625f, 1.005524f},
    {"InOutElastic", Ease::InOutElastic, 0.011969f, 0.500000f, 0.988031f},
    {"InBounce", Ease::InBounce, 0.027344f, 0.234375f, 0.527344f},
    {"OutBounce", Ease::OutBounce, 0.472656f, 0.765625f, 0.972656f},
    {"InOutBounce", Ease::InOutBounce, 0.117188f, 0.500000f, 0.882812f},
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndPassesItsReferencePoints) {
  for (const EaseCase& c : kCurves) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.ease(0), 0, 1e-6);
    EXPECT_NEAR(c.ease(1), 1, 1e-6);
    // The wider tolerance leaves room for the rounded table: InQuart at 0.25 is 0.00390625 but is
    // listed as 0.003906.
    EXPECT_NEAR(c.ease(0.25f), c.at25, 2e-5);
    EXPECT_NEAR(c.ease(0.5f), c.at50, 2e-5);
    EXPECT_NEAR(c.ease(0.75f), c.at75, 2e-5);
  }
}

TEST(Ease, OutIsInMirroredAndInOutIsPointSymmetric) {
  const char* families[] = {"Sine", "Quad", "Cubic", "Quart", "Quint", "Expo",
                            "Circ", "Back", "Elastic", "Bounce"};
  for (const char* f : families) {
    SCOPED_TRACE(f);
    EaseFunction in = Ease::ByName(("In" + std::string(f)).c_str());
    EaseFunction out = Ease::ByName(("Out" + std::string(f)).c_str());
    EaseFunction inOut = Ease::ByName(("InOut" + std::string(f)).c_str());
    // Stops the test here if a name is unknown, since the loop below calls all three.
    ASSERT_TRUE(in && out && inOut);
    // Adding 0.05f twenty times may land slightly above 1, so the bound has some slack to keep the
    // end point in.
    for (float t = 0; t <= 1.0001f; t += 0.05f) {
      // With Quad at t = 0.25, out gives 0.4375 and in(0.75) gives 0.5625, which add up to 1.
      EXPECT_NEAR(out(t), 1 - in(1 - t), 1e-5) << "t = " << t;
      EXPECT_NEAR(inOut(t), 1 - inOut(1 - t), 1e-5) << "t = " << t;
    }
  }
}

TEST(Ease, NamesAndCurvesMapBothWays) {
  for (const EaseCase& c : kCurves) {
    EXPECT_EQ(Ease::ByName(c.name), c.ease);
    EXPECT_STREQ(Ease::NameOf(c.ease), c.name);
  }
  EXPECT_EQ(Ease::ByName("OutWobble"), nullptr);
  // The sixth power matches no row of the table, and a function without a name must give null.
  EXPECT_EQ(Ease::NameOf([](float t) { return t * t * t * t * t * t; }), nullptr);
}

}  // namespace
