// Tween shortcuts for the UI and sprites: canvas-group alpha, anchored
// position (both axes or one), graphic colour and alpha, sprite colour and
// alpha. Each runs on the world's tween engine from the value found when it
// starts, has its component as its kill target (tweens().Kill(&component))
// and dies quietly with the component.
#pragma once
#include "engine/base/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;
class SpriteRenderer;

Tween FadeTo(CanvasGroup& group, float alpha, float duration);
Tween AnchorPosTo(RectTransform& rect, Vec2 position, float duration);
Tween AnchorPosXTo(RectTransform& rect, float x, float duration);
Tween AnchorPosYTo(RectTransform& rect, float y, float duration);
Tween ColorTo(Graphic& graphic, Color color, float duration);
Tween FadeTo(Graphic& graphic, float alpha, float duration);  // colour's alpha only
Tween ColorTo(SpriteRenderer& sprite, Color color, float duration);
Tween FadeTo(SpriteRenderer& sprite, float alpha, float duration);

}  // namespace engine
