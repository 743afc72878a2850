// Easing curves in the usual Penner shapes. The In/Out pairs mirror each
// other (Out(t) = 1 - In(1 - t)) and the InOut forms run In on the first half
// and Out on the second.
#include "engine/tween/Ease.h"

#include <cmath>
#include <cstring>

namespace engine::Ease {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBackOvershoot = 1.70158f;                 // the classic 10% overshoot
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
constexpr float kElasticPeriod = 2.0f * kPi / 3.0f;         // radians per unit of progress
constexpr float kElasticInOutPeriod = 2.0f * kPi / 4.5f;

// sin(x) for x in [-pi/2, pi/2] by its Taylor series to x^11 (error below
// 1e-7): several times faster than the library call, which matters as eases
// run for every tween on every frame.
float SinHalfTurn(float x) {
  const float x2 = x * x;
  // Horner form: each bracket multiplies the rest by x2, so no higher power of x is computed on
  // its own. Outside the stated range the dropped terms grow quickly.
  return x * (1 + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 +
                                                                                   x2 * (-1.0f / 39916800))))));
}

// Plain repeated multiplication; an exponent of zero or less gives 1. The curves here pass 1 to 5.
float Pow(float base, int exponent) {
  float r = 1;
  for (int i = 0; i < exponent; ++i) r *= base;
  return r;
}
float InPow(float t, int e) { return Pow(t, e); }
float OutPow(float t, int e) { return 1 - Pow(1 - t, e); }
// The factor 2^(e-1) makes the first half equal (2t)^e / 2, so both halves meet at 0.5. For e = 2,
// t = 0.25 gives 2 * 0.0625 = 0.125.
float InOutPow(float t, int e) {
  return t < 0.5f ? Pow(2, e - 1) * Pow(t, e) : 1 - Pow(-2 * t + 2, e) / 2;
}

}  // namespace

float Linear(float t) { return t; }

// cos(a) = sin(pi/2 - a) keeps every argument inside [-pi/2, pi/2].
float InSine(float t) { return 1 - SinHalfTurn((1 - t) * kPi / 2); }
float OutSine(float t) { return SinHalfTurn(t * kPi / 2); }
float InOutSine(float t) { return (1 - SinHalfTurn(kPi / 2 - kPi * t)) / 2; }

// An EaseFunction takes progress alone, so each exponent is bound in a function of its own.
float InQuad(float t) { return InPow(t, 2); }
float OutQuad(float t) { return OutPow(t, 2); }
float InOutQuad(float t) { return InOutPow(t, 2); }
float InCubic(float t) { return InPow(t, 3); }
float OutCubic(float t) { return OutPow(t, 3); }
float InOutCubic(float t) { return InOutPow(t, 3); }
float InQuart(float t) { return InPow(t, 4); }
float OutQuart(float t) { return OutPow(t, 4); }
float InOutQuart(float t) { return InOutPow(t, 4); }
float InQuint(float t) { return InPow(t, 5); }
float OutQuint(float t) { return OutPow(t, 5); }
float InOutQuint(float t) { return InOutPow(t, 5); }

// Without the guard the curve would start at 2^-10, about 0.001, instead of 0; OutExpo has the
// same gap at 1.
float InExpo(float t) { return t <= 0 ? 0 : std::exp2(10 * t - 10); }
float OutExpo(float t) { return t >= 1 ? 1 : 1 - std::exp2(-10 * t); }
float InOutExpo(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
}

// fmax keeps the root's argument from going negative, so progress slightly above 1 gives 1 and not
// NaN.
float InCirc(float t) { return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t)); }
float OutCirc(float t) { return std::sqrt(std::fmax(0.0f, 1 - (t - 1) * (t - 1))); }
float InOutCirc(float t) {
  return t < 0.5f ? (1 - std::sqrt(std::fmax(0.0f, 1 - 4 * t * t))) / 2
                  : (std::sqrt(std::fmax(0.0f, 1 - Pow(-2 * t + 2, 2))) + 1) / 2;
}

float InBack(float t) { return (kBackOvershoot + 1) * t * t * t - kBackOvershoot * t * t; }
float OutBack(float t) {
  float u = t - 1;
  return 1 + (kBackOvershoot + 1) * u * u * u + kBackOvershoot * u * u;
}
float InOutBack(float t) {
  constexpr float c = kBackInOutOvershoot;
  return t < 0.5f ? (Pow(2 * t, 2) * ((c + 1) * 2 * t - c)) / 2
                  : (Pow(2 * t - 2, 2) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
}

// The 10.75 sets the phase so that the sine is -1 at t = 1, where the formula reaches 1. At t = 0
// it would leave about -0.0005, hence the guard.
float InElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * kElasticPeriod);
}
float OutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * kElasticPeriod) + 1;
}
float InOutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // At t = 0.5 the angle is -1.125 * 80 degrees = -90, so s is -1 and both branches give 0.5.
  float s = std::sin((20 * t - 11.125f) * kElasticInOutPeriod);
  return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2 : (std::exp2(-20 * t + 10) * s) / 2 + 1;
}

// Four parabolas that join at height 1. Since n = d * d, the first reaches 1 at t = 1/d; the later
// ones are shifted to their lowest points, at 0.75, 0.9375 and 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }
float InOutBounce(float t) {
  return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
}

namespace {
struct Named {
  const char* name;
  EaseFunction ease;
};
// ByName and NameOf both search this table, so a curve without a row has no name in either
// direction.
constexpr Named kCurves[] = {
    {"Linear", Linear},         {"InSine", InSine},         {"OutSine", OutSine},
    {"InOutSine", InOutSine},   {"InQuad", InQuad},         {"OutQuad", OutQuad},
    {"InOutQuad", InOutQuad},   {"InCubic", InCubic},       {"OutCubic", OutCubic},
    {"InOutCubic", InOutCubic}, {"InQuart", InQuart},       {"OutQuart", OutQuart},
    {"InOutQuart", InOutQuart}, {"InQuint", InQuint},       {"OutQuint", OutQuint},
    {"InOutQuint", InOutQuint}, {"InExpo", InExpo},         {"OutExpo", OutExpo},
    {"InOutExpo", InOutExpo},   {"InCirc", InCirc},         {"OutCirc", OutCirc},
    {"InOutCirc", InOutCirc},   {"InBack", InBack},         {"OutBack", OutBack},
    {"InOutBack", InOutBack},   {"InElastic", InElastic},   {"OutElastic", OutElastic},
    {"InOutElastic", InOutElastic}, {"InBounce", InBounce}, {"OutBounce", OutBounce},
    {"InOutBounce", InOutBounce},
};
}  // namespace

// The match is exact and case-sensitive.
EaseFunction ByName(const char* name) {
  if (!name) return nullptr;
  for (const Named& c : kCurves)
    if (std::strcmp(c.name, name) == 0) return c.ease;
  return nullptr;
}

// Compares function addresses, so a custom function that computes the same values as a listed
// curve still gives null.
const char* NameOf(EaseFunction ease) {
  for (const Named& c : kCurves)
    if (c.ease == ease) return c.name;
  return nullptr;
}

}  // namespace engine::Ease
