/*
 * Builds a JSON snapshot of what a finger could press at this moment. Each position is found in
 * screen pixels, tested, and only then converted by Point through the page fit. A missing matching
 * round or driving controller leaves its key null, while one that is there with nothing to press
 * gives an empty list, so the reader can tell the two apart.
 */
#include "app/web/PageProbe.h"

#include "app/ScreenPoints.h"
#include "engine/sdk/AdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "game/driving/DrivingController.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingController.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"

namespace pondra_app {

using engine::Vec2;

namespace {
nlohmann::json Point(const engine::PageFit& fit, Vec2 screen) {
  Vec2 css = fit.ScreenToPage(screen);
  return {{"x", css.x}, {"y", css.y}};
}
}  // namespace

nlohmann::json ProbePage(engine::World& world, const engine::PageFit& fit) {
  nlohmann::json out;
  // The game's own clock (the sum of its frames' clamped steps) and frame count.
  out["time"] = world.time().unscaledTime;
  out["frame"] = world.time().frameCount;
  out["scenes"] = nlohmann::json::array();
  for (engine::Scene* scene : world.loadedScenes()) out["scenes"].push_back(scene->name());

  // Made an array before the loop, so that having no button to press reads as [] and not null.
  out["buttons"] = nlohmann::json::array();
  for (auto* button : world.FindObjectsOfType<engine::Button>()) {
    Vec2 p;
    if (!button->IsInteractable() || !ScreenPointOf(world, *button->gameObject(), p)) continue;
    // An interactable button with a screen point is still left out when a press at that point
    // would not reach it.
    if (!Reaches(world, p, *button->gameObject())) continue;
    nlohmann::json b = Point(fit, p);
    b["name"] = button->gameObject()->name();
    out["buttons"].push_back(std::move(b));
  }

  nlohmann::json ad = {{"shown", false}, {"close", nullptr}};
  if (auto* ads = world.Get<engine::AdNetwork>(); ads && ads->interstitialOnScreen()) {
    ad["shown"] = true;
    Vec2 p;
    engine::GameObject* close = ads->closeButtonObject();
    // While an ad is up, close stays null until its button is shown and a press would reach it, so
    // shown with a null close means there is nothing to press yet.
    if (ads->closeButtonShown() && close && ScreenPointOf(world, *close, p) && Reaches(world, p, *close))
      ad["close"] = Point(fit, p);
  }
  out["ad"] = std::move(ad);

  out["matching"] = nullptr;
  engine::Camera* camera = engine::Camera::Main(world);
  // Press and drop points are both worked out through the main camera, so without one the key
  // stays null even during a round.
  if (auto* round = world.FindObjectOfType<Kavuri::Pondra::MatchingController>(); round && camera) {
    nlohmann::json items = nlohmann::json::array();
    for (auto& ref : round->items()) {
      Kavuri::Pondra::MatchingItem* item = ref.get();
      if (!item || !item->draggable || item->draggable->isCorrect) continue;
      const Kavuri::Pondra::ShapeSnapTarget* own = nullptr;
      // There is no break, so the last target of the item's type wins. An item without a target is
      // left out, having nowhere to be dragged.
      for (auto& t : round->snapTargets())
        if (t && t->type == item->type) own = t.get();
      Vec2 press;
      if (!own || !FigurePressPoint(world, *camera, *item, press)) continue;
      nlohmann::json entry = Point(fit, press);
      entry["type"] = item->type;
      entry["target"] = Point(fit, DropPoint(*camera, *own));
      // Still flying in (or waiting to): a tween that moves it on whatever a
      // finger does, so a drag started now ends where the tween puts it.
      entry["moving"] = world.tweens().IsTweening(&item->transform());
      items.push_back(std::move(entry));
    }
    out["matching"] = {{"clearing", round->isClearing()}, {"items", std::move(items)}};
  }

  out["cars"] = nullptr;
  if (auto* driving = world.FindObjectOfType<Kavuri::Pondra::DrivingController>()) {
    nlohmann::json cars = nlohmann::json::array();
    for (int i = 0; i < int(driving->cars().size()); ++i) {
      Vec2 p;
      // Cars without a point are skipped, so a place in this list need not be the car's index: if
      // car 0 has none, entry 0 is a later car.
      if (CarPoint(world, *driving, i, p)) cars.push_back(Point(fit, p));
    }
    out["cars"] = std::move(cars);
  }
  return out;
}

}  // namespace pondra_app
