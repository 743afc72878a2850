// Easing curves: pure functions that remap a tween's progress in 0..1 to an
// eased progress. Every curve gives 0 at 0 and 1 at 1; Back and Elastic
// overshoot in between. Any float(float) function can serve as a custom ease.
#pragma once

namespace engine {

using EaseFunction = float (*)(float progress);

namespace Ease {
float Linear(float t);
float InSine(float t);
float OutSine(float t);
float InOutSine(float t);
float InQuad(float t);
float OutQuad(float t);
float InOutQuad(float t);
float InCubic(float t);
float OutCubic(float t);
float InOutCubic(float t);
float InQuart(float t);
float OutQuart(float t);
float InOutQuart(float t);
float InQuint(float t);
float OutQuint(float t);
float InOutQuint(float t);
float InExpo(float t);
float OutExpo(float t);
float InOutExpo(float t);
float InCirc(float t);
float OutCirc(float t);
float InOutCirc(float t);
float InBack(float t);
float OutBack(float t);
float InOutBack(float t);
float InElastic(float t);
float OutElastic(float t);
float InOutElastic(float t);
float InBounce(float t);
float OutBounce(float t);
float InOutBounce(float t);

// The curve named by its usual name ("OutQuad"), or null for an unknown name.
EaseFunction ByName(const char* name);
// The usual name of a curve of this list, or null for a custom one.
const char* NameOf(EaseFunction ease);
}  // namespace Ease

}  // namespace engine
