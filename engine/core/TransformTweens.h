// Tween shortcuts for transforms: move (world or local, whole or one axis),
// scale (uniform, per axis or one axis) and rotate (Euler degrees, world or
// local, the shortest way round on each axis). Each tween is linked to the
// transform's object, so it dies quietly with it, and has the transform as
// its target, so TweenManager::Kill(&transform) stops them all.
#pragma once
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine {

Tween TweenMove(TweenManager& tweens, Transform& transform, Vec3 to, float seconds);
Tween TweenMoveX(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenMoveY(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenMoveZ(TweenManager& tweens, Transform& transform, float to, float seconds);

Tween TweenLocalMove(TweenManager& tweens, Transform& transform, Vec3 to, float seconds);
Tween TweenLocalMoveX(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenLocalMoveY(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenLocalMoveZ(TweenManager& tweens, Transform& transform, float to, float seconds);

// Local scale.
Tween TweenScale(TweenManager& tweens, Transform& transform, float uniform, float seconds);
Tween TweenScale(TweenManager& tweens, Transform& transform, Vec3 to, float seconds);
Tween TweenScaleX(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenScaleY(TweenManager& tweens, Transform& transform, float to, float seconds);
Tween TweenScaleZ(TweenManager& tweens, Transform& transform, float to, float seconds);

// To Euler angles in degrees (z, then x, then y); with SetRelative() by them.
Tween TweenRotate(TweenManager& tweens, Transform& transform, Vec3 eulerDegrees, float seconds);
Tween TweenLocalRotate(TweenManager& tweens, Transform& transform, Vec3 eulerDegrees, float seconds);

}  // namespace engine
