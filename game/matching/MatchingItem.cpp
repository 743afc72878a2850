/*
 * Switches a puzzle piece between silhouette and draggable figure and animates it. Awake has to
 * run first: it looks up the children and components the other methods use and leaves the piece as
 * a silhouette, so a clone becomes a figure only when its owner calls SetModeItem. Entry flight
 * and tilt are tweened on the piece itself, while the flashes and the drive-off act on its figure
 * children.
 */
#include "game/matching/MatchingItem.h"

#include "engine/base/Log.h"
#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/world2d/Collider2D.h"
#include "engine/world2d/SortingGroup.h"
#include "engine/world2d/SpriteRenderer.h"
#include "game/matching/Draggable.h"
#include "game/matching/ShapeSnapTarget.h"

namespace Kavuri::Pondra {

using engine::Color;
using engine::Vec3;

namespace {
void Show(const engine::Ref<engine::GameObject>& object, bool active) {
  if (auto* o = object.get()) o->SetActive(active);
}
template <class T>
void Enable(T* component, bool enabled) {
  if (component) component->SetEnabled(enabled);
}
}  // namespace

void MatchingItem::Awake() {
  fig = gameObject()->Find(kFigPath);
  silhouette = gameObject()->Find(kSilhouettePath);
  silhouette_emboss = gameObject()->Find(kEmbossPath);
  fig_no_shadow = gameObject()->Find(kFigNoShadowPath);
  itemCollider2D = GetComponent<engine::Collider2D>();
  draggable = GetComponent<Draggable>();
  shapeSnapTarget = GetComponent<ShapeSnapTarget>();
  // A drop compares the Draggable's type with the target's, so both are filled from this one
  // field.
  if (auto* d = draggable.get()) d->type = type;
  if (auto* s = shapeSnapTarget.get()) s->type = type;
  // A copy of a piece starts with the original's handles: they are not its own.
  seq = seq2 = seq3 = engine::Sequence();
  SetModeSilhouette();
  initDeg = world().RandomRange(-kTiltRangeDegrees, kTiltRangeDegrees);
}

void MatchingItem::OnDestroy() {
  seq.Kill();
  seq2.Kill();
  seq3.Kill();
  seq = seq2 = seq3 = engine::Sequence();
}

void MatchingItem::SetSilhouetteColor(int colorIdx) {
  if (!silhouette) {
    engine::Log::Info("hogenull");
    return;
  }
  const int n = int(silhouetteColorStrs.size());
  Color color = Color::Clear();  // a string that fails to parse leaves it all zero
  // The double modulo wraps negative indexes too: 7 gives 1, and -1 gives -1 + 6 = 5, the last
  // entry.
  if (auto parsed = Color::ParseHtml(silhouetteColorStrs[((colorIdx % n) + n) % n])) color = *parsed;
  if (auto* sprite = silhouette->GetComponent<engine::SpriteRenderer>()) sprite->color = color;
}

void MatchingItem::SetSortingOrder(int order) {
  if (auto* group = GetComponent<engine::SortingGroup>()) group->sortingOrder = order;
}

void MatchingItem::SetModeSilhouette() {
  Show(fig, false);
  Show(fig_no_shadow, false);
  Show(silhouette, true);
  Show(silhouette_emboss, true);
  Enable(shapeSnapTarget.get(), true);
  // Collider and Draggable are on only in item mode and the snap target only in silhouette mode,
  // so a piece is either a goal or something to drag.
  Enable(itemCollider2D.get(), false);
  Enable(draggable.get(), false);
  SetSortingOrder(kOrderSilhouette);
}

void MatchingItem::SetModeItem() {
  Show(fig, true);
  Show(fig_no_shadow, false);
  Show(silhouette, false);
  Show(silhouette_emboss, false);
  Enable(shapeSnapTarget.get(), false);
  Enable(itemCollider2D.get(), true);
  Enable(draggable.get(), true);
  SetSortingOrder(kOrderResting);
}

void MatchingItem::SetItemShadow(bool withShadow) {
  Show(fig, withShadow);
  Show(fig_no_shadow, !withShadow);
}

// Position and scale jump to their start values at once, so the piece waits there during the
// delay. For to = (1, -2, 0) it starts at (4, -8, 0). Both tweens share one delay to stay in step,
// and they finish after at most 1.3 s.
void MatchingItem::AppearWithAnimation(Vec3 to) {
  auto& tweens = world().tweens();
  transform().SetRotation(engine::Quat::Euler(0, 0, initDeg));
  float delay = world().RandomRange(0, kAppearMaxDelaySeconds);
  transform().localScale = {kAppearStartScale, kAppearStartScale, kAppearStartScale};
  engine::TweenScale(tweens, transform(), 1.0f, kAppearSeconds).SetEase(engine::Ease::Linear).SetDelay(delay);
  transform().SetPosition(to * kAppearFromFactor);
  engine::TweenMove(tweens, transform(), to, kAppearSeconds).SetEase(engine::Ease::Linear).SetDelay(delay);
}

void MatchingItem::RotateWithGrab() { engine::TweenRotate(world().tweens(), transform(), {0, 0, 0}, kRotateSeconds); }

void MatchingItem::RotateWithLeave() {
  engine::TweenRotate(world().tweens(), transform(), {0, 0, initDeg}, kRotateSeconds);
}

engine::Sequence MatchingItem::FlashSequence(engine::GameObject* figure, float delay) {
  auto& tweens = world().tweens();
  engine::Sequence s = tweens.Sequence();
  engine::GameObject* overlayObject = figure ? figure->Find(kFlashChild) : nullptr;
  engine::Ref<engine::SpriteRenderer> overlay(overlayObject ? overlayObject->GetComponent<engine::SpriteRenderer>()
                                                            : nullptr);
  // A figure without a flash child yields an empty sequence, so the caller still gets a handle it
  // can store.
  if (!overlay) return s.Play();
  // The figure's colours are left alone: the flash is a white copy of its
  // shape laid over it, shown at full strength and faded out.
  s.AppendInterval(delay);
  // With a delay of 0.2 s the overlay turns white at 0.2, holds until 0.27 and has faded out at
  // 0.67.
  s.AppendCallback([overlay] {
    if (auto* o = overlay.get()) o->color = Color::White();
  });
  s.AppendInterval(kFlashHoldSeconds);
  s.Append(tweens.To([overlay] { return overlay ? overlay->color : Color::Clear(); },
                     [overlay](Color c) {
                       if (auto* o = overlay.get()) o->color = c;
                     },
                     Color(1, 1, 1, 0), kFlashFadeSeconds));
  s.SetLink(overlay->lifeToken());
  return s.Play();
}

// SetItemShadow shows one of the two figures and hides the other; flashing both saves asking which
// is visible.
void MatchingItem::DoFlushAnimation(float delay) {
  seq = FlashSequence(fig.get(), delay);
  seq2 = FlashSequence(fig_no_shadow.get(), delay);
}

void MatchingItem::DoDriveAnimation() {
  // This is the child that SetItemShadow(false) made visible when the piece snapped. It drives off
  // alone, and the piece's own transform stays put.
  engine::GameObject* figure = fig_no_shadow.get();
  if (!figure) return;
  auto& tweens = world().tweens();
  engine::Ref<engine::GameObject> target(figure);
  seq3 = tweens.Sequence();
  seq3.AppendInterval(kWobbleStepSeconds);
  // The opening 0.15 s and seven steps of 0.15 s make 1.2 s; the closing 0 sets the figure upright
  // before it drives for 2.5 s.
  for (float angle : {5.0f, -5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 0.0f}) {
    seq3.AppendCallback([target, angle] {
      if (auto* o = target.get()) o->transform().SetLocalEulerAngles({0, 0, angle});
    });
    seq3.AppendInterval(kWobbleStepSeconds);
  }
  seq3.Append(engine::TweenMoveX(tweens, figure->transform(), kDriveUnits, kDriveSeconds)
                  .SetRelative()
                  .SetEase(engine::Ease::Linear));
  seq3.SetLink(figure->lifeToken());
  seq3.Play();
}

}  // namespace Kavuri::Pondra
