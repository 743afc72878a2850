/*
 * Runs a puzzle round from the choice of a set to the change of scene. Awake picks one set and
 * tints it; MatchingStart opens the guide, and ActionHideGuide, called by BalloonTask if no
 * figures exist by then, has Create clone the pieces of the set into draggable figures. The
 * originals stay behind as snap targets, while the clones report gestures back through their
 * Draggable callbacks. A drop is compared with the targets by type, and the one that completes the
 * set starts ClearTask, which plays a timed show, hands car ids to GameManager and leaves for the
 * driving scene.
 */
#include "game/matching/MatchingController.h"

#include "engine/base/Log.h"
#include "engine/core/TransformTweens.h"
#include "engine/core/World.h"
#include "engine/world2d/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/world2d/ParticleBurst.h"
#include "game/core/GameManager.h"
#include "game/core/Vehicles.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasComplete.h"
#include "game/ui/UguiCanvasGuide.h"

#include <algorithm>
#include <string>

namespace Kavuri::Pondra {

using engine::Ref;
using engine::Vec2;
using engine::Vec3;
using engine::WaitSeconds;

namespace {
constexpr int kSilhouetteColorCount = 6;

std::vector<engine::GameObject*> ChildrenOf(engine::GameObject& parent) {
  std::vector<engine::GameObject*> out;
  for (auto* t : parent.transform().children()) out.push_back(t->gameObject());
  return out;
}
}  // namespace

void MatchingController::Awake() {
  const auto& device = world().device();
  if (auto* camera = mainCamera.get()) {
    // A screen taller than 9:16 shows the full width of a 9:16 one.
    float factor = (float(device.height) / 16.0f) * (9.0f / float(device.width));
    // 1080 x 2400 gives 150 * 9 / 1080 = 1.25, so the view grows by a quarter; 1080 x 1920 gives
    // 1, and a wider screen would fall below 1, where max keeps the scene's own size.
    camera->orthographicSize *= std::max(1.0f, factor);
  }
  if (auto* c = canvas.get()) {
    auto* gm = GameManager::Instance();
    if (gm && gm->uiCamera) {
      c->renderMode = engine::RenderMode::ScreenSpaceCamera;
      c->worldCamera = gm->uiCamera;
    }
  }
  for (auto& set : setsT)
    if (auto* s = set.get()) s->SetActive(false);
  if (setsT.empty()) return;
  setT = setsT[world().RandomRangeInt(0, int(setsT.size()))];
  engine::GameObject* set = setT.get();
  if (!set) return;
  set->SetActive(true);
  int i = 0;
  // Tinting works only once a piece's Awake has looked up its silhouette child, hence after the
  // set is switched on. Children without a MatchingItem still advance i, so they use up a colour.
  for (auto* child : ChildrenOf(*set)) {
    if (auto* item = child->GetComponent<MatchingItem>()) item->SetSilhouetteColor(i % kSilhouetteColorCount);
    ++i;
  }
}

void MatchingController::MatchingStart() {
  playMusic();
  if (auto* guide = canvasGuide.get()) {
    Ref<MatchingController> self(this);
    guide->ShowWithAnimation(0, [self] {
      if (auto* c = self.get()) c->StartTask(c->BalloonTask());
    });
  }
}

engine::Task MatchingController::BalloonTask() {
  co_await WaitSeconds{kBalloonDelaySeconds};
  if (auto* guide = dynamic_cast<UguiCanvasGuide*>(canvasGuide.get())) guide->BalloonAnimation();
  co_await WaitSeconds{kBalloonCloseAfterSeconds};
  // This point is 3.6 s after the task starts. An empty itemsT means the figures have not been
  // laid out yet, so the round begins by itself.
  if (itemsT && itemsT->transform().childCount() == 0) ActionHideGuide();
}

void MatchingController::ActionHideGuide() {
  Create();
  if (auto* guide = canvasGuide.get()) guide->HideWithAnimation(0);
}

void MatchingController::Create() {
  engine::GameObject* items = itemsT.get();
  engine::GameObject* set = setT.get();
  // Figures already under itemsT mean the layout is done, so a repeated ActionHideGuide makes no
  // second set of copies.
  if (!items || !set || items->transform().childCount() > 0) return;
  std::vector<engine::GameObject*> layouts;
  for (auto& l : springPointsArray)
    if (auto* o = l.get(); o && o->transform().childCount() > 0) layouts.push_back(o);
  if (layouts.empty()) {
    engine::Log::Warning("MatchingController: no start points; the figures cannot be laid out");
    return;
  }
  engine::GameObject* layout = layouts[world().RandomRangeInt(0, int(layouts.size()))];
  // The list is a snapshot because CreateItem briefly puts each copy under this same set, which
  // would disturb a walk over the live children.
  std::vector<engine::GameObject*> pieces = ChildrenOf(*set);
  const int n = int(pieces.size());
  const int points = layout->transform().childCount();
  if (points < n) engine::Log::Warning("MatchingController: the start points are fewer than the pieces; some share one");
  std::vector<Vec3> positions;
  // With 6 pieces and 4 points, pieces 4 and 5 reuse points 0 and 1. Layouts without children were
  // filtered out above, so the modulo never divides by zero.
  for (int i = 0; i < n; ++i) positions.push_back(layout->transform().GetChild(i % points)->position());
  std::shuffle(positions.begin(), positions.end(), world().random());
  for (int i = 0; i < n; ++i) {
    auto* item = pieces[i]->GetComponent<MatchingItem>();
    if (!item) continue;
    // Targets are taken from the originals, which remain in silhouette mode; SetModeItem switches
    // the copy's own target off.
    shapeSnapTargets.emplace_back(item->shapeSnapTarget.get());
    CreateItem(*pieces[i], positions[i]);
  }
}

void MatchingController::CreateItem(engine::GameObject& original, Vec3 pos) {
  // The copy starts at the original's place and keeps that world placement
  // under itemsT; its MatchingItem sets itself up (silhouette mode, own tilt).
  engine::GameObject* copy = world().Clone(original, original.transform().parent());
  copy->transform().SetParent(&itemsT->transform(), true);
  auto* item = copy->GetComponent<MatchingItem>();
  if (!item) return;
  item->SetModeItem();
  item->AppearWithAnimation(pos);
  if (auto* d = item->draggable.get()) {
    // The handlers capture a bare this; passing it to Add as the owner as well lets the list skip
    // them once the controller is destroyed.
    d->OnPointerDownCallBack.Add(this, [this](Draggable* dr, engine::PointerEventData* e) {
      DraggablePointerDownCallBack(dr, e);
    });
    d->OnPointerUpWithNoDragCallBack.Add(this, [this](Draggable* dr, engine::PointerEventData* e) {
      DraggablePointerUpWithNoDragCallBack(dr, e);
    });
    d->OnEndDragCallBack.Add(this, [this](Draggable* dr, engine::PointerEventData* e) {
      DraggableEndDragCallBack(dr, e);
    });
  }
  matchingItems.emplace_back(item);
}

void MatchingController::DraggablePointerDownCallBack(Draggable* draggable, engine::PointerEventData*) {
  if (auto* gm = GameManager::Instance()) gm->playSE("matching_grab", 1);
  auto* item = draggable->GetComponent<MatchingItem>();
  if (!item) return;
  item->SetSortingOrder(MatchingItem::kOrderHeld);
  item->RotateWithGrab();
}

void MatchingController::DraggablePointerUpWithNoDragCallBack(Draggable* draggable, engine::PointerEventData*) {
  auto* item = draggable->GetComponent<MatchingItem>();
  if (!item) return;
  if (!draggable->isCorrect) item->RotateWithLeave();
  item->SetSortingOrder(MatchingItem::kOrderResting);
}

// A drop counts when a target of the same type accepts the figure's own position, not the
// finger's; the figure then glides to the snap point within kSnapSeconds. Otherwise it tilts back
// and stays where it was let go.
void MatchingController::DraggableEndDragCallBack(Draggable* draggable, engine::PointerEventData*) {
  auto* item = draggable->GetComponent<MatchingItem>();
  if (!item) return;
  bool taken = false;
  for (auto& targetRef : shapeSnapTargets) {
    ShapeSnapTarget* target = targetRef.get();
    if (!target || target->type != draggable->type) continue;
    Vec2 at = draggable->transform().position().xy();
    if (target->NeedSnap(at)) {
      Vec2 snap = target->GetSnapPoint(at);
      engine::TweenMove(world().tweens(), draggable->transform(), {snap.x, snap.y, 0}, kSnapSeconds);
      if (auto* gm = GameManager::Instance()) gm->playSE("matching_correct", 1);
      item->SetSortingOrder(MatchingItem::kOrderResting);
      item->SetItemShadow(false);
      item->DoFlushAnimation(0);
      // Set before IsComplete, which counts this flag; otherwise the last figure would be left out
      // and the round would not end.
      draggable->isCorrect = true;
      if (IsComplete()) Clear();
      taken = true;
    } else {
      draggable->isCorrect = false;
    }
  }
  if (!taken) item->RotateWithLeave();
}

bool MatchingController::IsComplete() const {
  const engine::GameObject* items = itemsT.get();
  const engine::GameObject* set = setT.get();
  if (!items || !set) return false;
  int correct = 0;
  for (auto* child : items->transform().children())
    if (auto* d = child->gameObject()->GetComponent<Draggable>(); d && d->isCorrect) ++correct;
  return correct >= set->transform().childCount();
}

void MatchingController::Clear() {
  // A second start would run a second show and a second scene change.
  if (clearing_) return;
  clearing_ = true;
  StartTask(ClearTask());
}

// The constants are times measured from the start, so each wait is the difference of two: 1.2,
// 0.6, 2.5 and 0.3 s lead to the first drive at 4.6 s.
engine::Task MatchingController::ClearTask() {
  if (auto* blocker = touchBlockGO.get()) blocker->SetActive(true);
  co_await WaitSeconds{kClearFlashAtSeconds};

  if (auto* gm = GameManager::Instance()) gm->playSE("matching_complete", 1);
  if (auto* items = itemsT.get()) {
    int i = 0;
    for (auto* child : ChildrenOf(*items)) {
      if (auto* item = child->GetComponent<MatchingItem>()) item->DoFlushAnimation(float(i) * kFlashStaggerSeconds);
      ++i;
    }
  }
  co_await WaitSeconds{kClearShowCompleteAtSeconds - kClearFlashAtSeconds};

  if (auto* complete = canvasComplete.get()) {
    Ref<UguiCanvas> shown(complete);
    complete->ShowWithAnimation(0, [shown] {
      if (auto* c = dynamic_cast<UguiCanvasComplete*>(shown.get())) c->FigAnimation();
    });
  }
  co_await WaitSeconds{kClearHideCompleteAtSeconds - kClearShowCompleteAtSeconds};

  if (auto* complete = canvasComplete.get()) complete->HideWithAnimation(0);
  co_await WaitSeconds{kClearFirstDriveAtSeconds - kClearHideCompleteAtSeconds};

  // Has to come before the drive loop: it shuffles matchingItems, and the loop sends off the
  // entries at the front, the same ones whose ids were handed on.
  HandOnCarIds();
  for (int k = 0; k < kCarsHandedOn; ++k) {
    if (k > 0) co_await WaitSeconds{kClearDriveIntervalSeconds};
    if (k < int(matchingItems.size()))
      if (auto* item = matchingItems[k].get()) item->DoDriveAnimation();
  }
  // The drives start at 4.6, 4.9 and 5.2 s, which leaves 7.7 - 4.6 - 0.6 = 2.5 s. The factor 2 is
  // kCarsHandedOn - 1, so the two have to change together.
  co_await WaitSeconds{kClearLeaveAtSeconds - kClearFirstDriveAtSeconds - 2 * kClearDriveIntervalSeconds};

  if (auto* gm = GameManager::Instance()) gm->GoToDriving();
}

void MatchingController::HandOnCarIds() {
  std::shuffle(matchingItems.begin(), matchingItems.end(), world().random());
  std::vector<std::string> ids;
  for (auto& item : matchingItems) {
    if (int(ids.size()) == kCarsHandedOn) break;
    if (item) ids.push_back(item->type);
  }
  // A set of fewer than three pieces still hands on three distinct vehicles.
  for (int id = world().RandomRangeInt(0, kVehicleCount); int(ids.size()) < kCarsHandedOn; id = (id + 1) % kVehicleCount) {
    // Walks round the ids from a random start and skips those already present: with "2" in the
    // list and id starting at 0, it takes "1", skips "2" and takes "3". The loop can end only if
    // kVehicleCount offers enough unused ids.
    std::string s = std::to_string(id + 1);
    if (std::find(ids.begin(), ids.end(), s) == ids.end()) ids.push_back(s);
  }
  if (auto* gm = GameManager::Instance()) gm->carIds = ids;
}

void MatchingController::playMusic() {
  if (auto* gm = GameManager::Instance()) gm->playBGM("matching", 0.5f);
}

void MatchingController::PlayCompleteEffect() {
  if (auto* effect = completeEffectPS.get()) effect->Play();
}

void MatchingController::StopCompleteEffect() {
  if (auto* effect = completeEffectPS.get()) effect->Stop();
}

void MatchingController::ActionBackButton() {
  auto* gm = GameManager::Instance();
  if (!gm) return;
  gm->playSE("button_cancel", 1);
  gm->BackToTitle();
}

}  // namespace Kavuri::Pondra
