#include "app/Autoplay.h"

#include "app/ScreenPoints.h"

#include "engine/sdk/AdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/world2d/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/world3d/SplineFollower.h"
#include "engine/world3d/Spline.h"
#include "game/driving/Car.h"
#include "game/driving/DrivingController.h"
#include "game/matching/Draggable.h"
#include "game/matching/MatchingController.h"
#include "game/matching/MatchingItem.h"
#include "game/matching/ShapeSnapTarget.h"

#include <algorithm>

namespace pondra_app {

using engine::Vec2;
using Kavuri::Pondra::MatchingController;
using Kavuri::Pondra::MatchingItem;
using Kavuri::Pondra::ShapeSnapTarget;

namespace {
constexpr int kDragFrames = 40;       // the finger travels for 2/3 s
constexpr int kSettleFrames = 14;     // then wobbles a pixel so the figure catches up
constexpr double kFlyInSeconds = 1.5; // figures fly in for up to 1.3 s
constexpr double kGuideTapChance = 0.5;
constexpr int kSettingsPatience = 40;  // looks, a quarter of a second apart
constexpr double kChaseSwipeSeconds = 0.45;  // between the swipes of a chase
}  // namespace

namespace {
// Buttons a child would press first: the ones that move the game on.
int Priority(const std::string& name) {
  static const char* order[] = {"StartButton", "DoneButton", "YesButton", "BackButton"};
  for (int i = 0; i < int(std::size(order)); ++i)
    if (name == order[i]) return i;
  return 100;
}
}  // namespace

bool Autoplay::PlanPress(engine::World& world) {
  std::vector<std::pair<int, Vec2>> candidates;
  for (auto* button : world.FindObjectsOfType<engine::Button>()) {
    if (!button->IsInteractable()) continue;
    Vec2 p;
    if (!ScreenPointOf(world, *button->gameObject(), p)) continue;
    // Only what a finger would really reach: the press must land on it.
    if (Reaches(world, p, *button->gameObject())) candidates.emplace_back(Priority(button->gameObject()->name()), p);
  }
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.first < b.first; });
  finger_.Tap(candidates.front().second);
  return true;
}

void Autoplay::PlanDrag(Vec2 from, Vec2 to) { finger_.Drag(from, to, kDragFrames, true, kSettleFrames); }

bool Autoplay::PlanMatching(engine::World& world, MatchingController& round) {
  double now = world.time().unscaledTime;
  if (roundObjectId_ != round.gameObject()->id()) {
    roundObjectId_ = round.gameObject()->id();
    ++rounds_;
    figuresSeenAt_ = -1;
    guideTapped_ = false;
    drags_ = 0;
    triedWrong_.clear();
  }
  if (round.isClearing()) return false;
  engine::Camera* camera = engine::Camera::Main(world);
  if (!camera) return false;

  std::vector<MatchingItem*> resting;
  for (auto& ref : round.items())
    if (MatchingItem* item = ref.get(); item && item->draggable && !item->draggable->isCorrect) resting.push_back(item);
  if (round.items().empty()) {
    // The guide is up: every other round the child taps it away.
    if (guideTapped_ || rounds_ % 2 == 0) return false;
    engine::GameObject* tapArea = world.Find("GuideTapArea");
    Vec2 centre{world.device().width * 0.5f, world.device().height * 0.5f};
    if (!tapArea || !Reaches(world, centre, *tapArea)) return false;
    guideTapped_ = true;
    finger_.Tap(centre);
    return true;
  }
  if (figuresSeenAt_ < 0) figuresSeenAt_ = now;
  if (now - figuresSeenAt_ < kFlyInSeconds || resting.empty()) return false;

  std::shuffle(resting.begin(), resting.end(), random_);
  for (MatchingItem* item : resting) {
    Vec2 press;
    if (!FigurePressPoint(world, *camera, *item, press)) continue;

    const std::string& type = item->type;
    const ShapeSnapTarget* own = nullptr;
    std::vector<const ShapeSnapTarget*> others;
    for (auto& t : round.snapTargets()) {
      if (!t) continue;
      if (t->type == type) own = t.get();
      else others.push_back(t.get());
    }
    if (!own) continue;
    const ShapeSnapTarget* target = own;
    // Most rounds begin with a mistake; later figures now and then.
    const double chance = drags_ == 0 ? firstWrongDropChance : wrongDropChance;
    if (!others.empty() && !triedWrong_.count(type) && std::uniform_real_distribution<double>(0, 1)(random_) < chance) {
      target = others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(random_)];
      triedWrong_.insert(type);
    }
    PlanDrag(press, DropPoint(*camera, *target));
    ++drags_;
    return true;
  }
  return false;
}

bool Autoplay::TapIfReachable(engine::World& world, engine::GameObject* object) {
  Vec2 p;
  if (!object || !object->activeInHierarchy() || !ScreenPointOf(world, *object, p) || !Reaches(world, p, *object))
    return false;
  finger_.Tap(p);
  return true;
}

bool Autoplay::TapButton(engine::World& world, const char* name) {
  engine::GameObject* button = world.Find(name);
  Vec2 p;
  if (!button || !ScreenPointOf(world, *button, p) || !Reaches(world, p, *button)) return false;
  finger_.Tap(p);
  return true;
}

bool Autoplay::PlanTitle(engine::World& world, engine::GameObject& controller) {
  if (titleObjectId_ != controller.id()) {
    titleObjectId_ = controller.id();
    ++titleVisits_;
    settingsStep_ = titleVisits_ % 2 == 1 ? 1 : 0;
  }
  auto find = [&](const char* root, const char* path) -> engine::GameObject* {
    engine::GameObject* r = world.Find(root);
    return r ? r->Find(path) : nullptr;
  };
  // A dialog that is up goes first: the child answers "later" and closes.
  if (TapIfReachable(world, find("CanvasReviewDialog", "FitArea/Frame/LaterButton"))) return true;
  if (TapIfReachable(world, find("CanvasCommonDialog", "CommonDialog/Frame/1Button/Button"))) return true;
  if (TapIfReachable(world, find("CanvasCommonDialog", "CommonDialog/Frame/2Button/Button1"))) return true;
  if (TapIfReachable(world, find("CanvasParentalGate", "FitArea/Frame/GateCloseButton"))) return true;
  if (TapIfReachable(world, find("CanvasLine", "FitArea/Frame/LineCloseButton"))) return true;
  // Now and then a look at the settings: open, sound off, sound on, close.
  static const char* kSettingsSteps[] = {"ToggleSE", "ToggleSE", "SettingsCloseButton"};
  if (settingsStep_ == 0) return false;
  engine::GameObject* target =
      settingsStep_ == 1 ? find("CanvasTitle", "FitArea/SettingsButton")
                         : find("CanvasSettings", (std::string("Settings/FitArea/Frame/") + kSettingsSteps[settingsStep_ - 2]).c_str());
  if (TapIfReachable(world, target)) {
    settingsStep_ = settingsStep_ == 4 ? 0 : settingsStep_ + 1;
    settingsMisses_ = 0;
    return true;
  }
  // Not in reach yet (the title is still coming up); after a while the child
  // forgets about the settings.
  if (++settingsMisses_ > kSettingsPatience) settingsStep_ = 0;
  return false;
}

bool Autoplay::PlanDriving(engine::World& world, Kavuri::Pondra::DrivingController& driving) {
  using S = DriveStep;
  const double now = world.time().unscaledTime;
  if (drivingObjectId_ != driving.gameObject()->id()) {
    drivingObjectId_ = driving.gameObject()->id();
    driveSteps_ = {S::Tap, S::Swipe, S::Hold, S::Chase, S::Tap, S::Camera, S::Horn, S::Horn, S::Camera,
                   S::Horn, S::Camera, S::Horn, S::Swipe, S::Camera, S::Back, S::Yes};
    driveNext_ = 0;
    chaseUntil_ = -1;
  }
  // Play begins once every car has joined its track.
  if (driving.cars().size() < 3) return false;
  for (auto& car : driving.cars()) {
    auto* follower = car ? car->GetComponent<engine::SplineFollower>() : nullptr;
    if (!follower || !follower->spline()) return false;
  }
  if (driveNext_ >= driveSteps_.size()) return false;
  std::uniform_int_distribution<int> anyCar(0, 2);
  const float height = float(world.device().height);
  Vec2 p;
  switch (driveSteps_[driveNext_]) {
    case S::Tap:
    case S::Swipe:
    case S::Hold: {
      // The first car in reach, starting from a random one.
      const int first = anyCar(random_);
      int car = -1;
      for (int k = 0; k < 3 && car < 0; ++k)
        if (CarPoint(world, driving, (first + k) % 3, p)) car = (first + k) % 3;
      if (car < 0) return false;
      const S step = driveSteps_[driveNext_];
      if (step == S::Tap) finger_.Tap(p);
      else if (step == S::Swipe) finger_.Drag(p, p + Vec2{0, 0.08f * height}, 8);
      else finger_.Drag(p, p, 75);  // a finger resting on the car for 1.25 s
      break;
    }
    case S::Chase: {
      // Swipe the first track's trailing car until it bumps into the other
      // one, or for at most 8 seconds.
      if (chaseUntil_ < 0) chaseUntil_ = now + 8;
      auto* a = driving.cars()[0]->GetComponent<engine::SplineFollower>();
      auto* b = driving.cars()[1]->GetComponent<engine::SplineFollower>();
      auto* carA = driving.cars()[0]->GetComponent<Kavuri::Pondra::Car>();
      auto* carB = driving.cars()[1]->GetComponent<Kavuri::Pondra::Car>();
      const bool bounced = carA->speed() < 0 || carB->speed() < 0;
      if (now >= chaseUntil_ || bounced) {
        ++driveNext_;
        return false;
      }
      const float length = a->spline()->length();
      const float aheadOfB = a->spline()->Wrap(a->absolutePosition() - b->absolutePosition());
      const int behind = aheadOfB < length * 0.5f ? 1 : 0;
      if (!CarPoint(world, driving, behind, p)) return false;
      finger_.Drag(p, p + Vec2{0, 0.06f * height}, 6);
      return true;  // the chase goes on
    }
    case S::Camera:
      if (!TapButton(world, "CameraButton")) return false;
      break;
    case S::Horn:
      if (!TapButton(world, "HornButton")) return false;
      break;
    case S::Back:
      if (!TapButton(world, "BackButton")) return false;
      break;
    case S::Yes:
      if (!TapButton(world, "YesButton")) return false;
      break;
  }
  ++driveNext_;
  return true;
}

Autoplay::~Autoplay() {
  if (watched_) watched_->sceneEvents.Remove(sceneHandler_);
}

namespace {
// What FindObjectOfType and Find would still return of a kept object.
bool Findable(const engine::GameObject* o) {
  return o && !o->destroyed() && o->scene() && o->scene()->isLoaded() && o->activeInHierarchy();
}
template <class T>
bool Findable(const engine::Ref<T>& ref) {
  T* c = ref.get();
  return c && c->enabled() && Findable(c->gameObject());
}
}  // namespace

void Autoplay::FindControllers(engine::World& world) {
  if (watched_ != &world) {
    if (watched_) watched_->sceneEvents.Remove(sceneHandler_);
    watched_ = &world;
    sceneHandler_ = world.sceneEvents.Add([this](engine::Scene*, bool) { controllersStale_ = true; });
    controllersStale_ = true;
  }
  // A kept controller that was found before and can no longer be: look again.
  if ((keptRound_ && !Findable(round_)) || (keptDriving_ && !Findable(driving_)) || (keptTitle_ && !Findable(title_.get())))
    controllersStale_ = true;
  if (!controllersStale_) return;
  controllersStale_ = false;
  round_ = world.FindObjectOfType<MatchingController>();
  driving_ = world.FindObjectOfType<Kavuri::Pondra::DrivingController>();
  title_ = world.Find("TitleController");
  keptRound_ = bool(round_);
  keptDriving_ = bool(driving_);
  keptTitle_ = bool(title_);
}

void Autoplay::Tick(engine::World& world) {
  FindControllers(world);
  auto& input = engine::InputSystem::Of(world);
  double now = world.time().unscaledTime;
  if (finger_.Tick(input)) {
    idleSince_ = now;
    return;
  }
  if (idleSince_ < 0) idleSince_ = now;
  // An interstitial covers everything: its close button, once it shows, is
  // the only thing to press.
  if (auto* ads = world.Get<engine::AdNetwork>(); ads && ads->interstitialOnScreen()) {
    engine::GameObject* close = ads->closeButtonObject();
    Vec2 p;
    if (!closesAds || !ads->closeButtonShown() || !close || now - idleSince_ < thinkSeconds) return;
    if (ScreenPointOf(world, *close, p) && Reaches(world, p, *close)) finger_.Tap(p);
    else idleSince_ = now - thinkSeconds + 0.25;
    return;
  }
  if (auto* round = round_.get()) {
    if (now - idleSince_ < dragThinkSeconds) return;
    if (!PlanMatching(world, *round)) idleSince_ = now - dragThinkSeconds + 0.25;
    return;
  }
  if (auto* driving = driving_.get()) {
    if (driveNext_ < driveSteps_.size() && driveSteps_[driveNext_] == DriveStep::Chase && chaseUntil_ >= 0) {
      if (now - idleSince_ < kChaseSwipeSeconds) return;
    } else if (now - idleSince_ < driveThinkSeconds) {
      return;
    }
    if (PlanDriving(world, *driving)) return;
    if (drivingObjectId_ == driving->gameObject()->id() && driveNext_ < driveSteps_.size()) {
      idleSince_ = now - driveThinkSeconds + 0.25;
      return;
    }
  }
  if (now - idleSince_ < thinkSeconds) return;
  if (engine::GameObject* title = title_.get()) {
    if (PlanTitle(world, *title)) return;
    if (settingsStep_ > 0) {
      idleSince_ = now - thinkSeconds + 0.25;
      return;
    }
  }
  if (!PlanPress(world)) idleSince_ = now - thinkSeconds + 0.25;  // look again soon
}

}  // namespace pondra_app
