// The built-in player of --autoplay: looks at what is on the screen and
// presses it through pointer input only, as a child would, so the game loop
// keeps turning without a person. In a matching round it drags each figure
// from where it rests to its own silhouette, now and then trying a wrong one
// first. In the driving scene it taps, swipes and holds the cars, chases one
// car into another, goes round the cameras sounding the horns, and leaves
// through the confirm dialog. On the title screen it closes whatever dialog
// is up (the review prompt with "later"), presses start, and on every other
// visit first opens the settings, flips the sound switch off and on again
// and closes them.
#pragma once
#include "app/Finger.h"
#include "engine/base/Math.h"
#include "engine/core/World.h"

#include <random>
#include <set>
#include <string>
#include <vector>

namespace Kavuri::Pondra {
class DrivingController;
class MatchingController;
}

namespace pondra_app {

class Autoplay {
public:
  Autoplay() = default;
  ~Autoplay();
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  // Called before every frame is stepped.
  void Tick(engine::World& world);

  // Seconds of real time the player waits before each press or drag.
  double thinkSeconds = 1.5;
  double dragThinkSeconds = 0.7;
  double driveThinkSeconds = 0.9;
  // Chance that a drag goes to another vehicle's silhouette first: the
  // round's first drag, and any other figure's first drag.
  double firstWrongDropChance = 0.7;
  double wrongDropChance = 0.15;
  // Presses a shown interstitial's close button (the window); headless the
  // ad closes by itself and the player waits for it.
  bool closesAds = true;

private:
  // The scene controllers it drives, looked up again only after a scene came
  // or went (they are made with their scene), or once a kept one is gone.
  void FindControllers(engine::World& world);

  bool PlanPress(engine::World& world);
  // In a matching round: plans a drag (or a tap on the guide) and returns true,
  // or returns false with nothing to do yet. Buttons are left alone meanwhile.
  bool PlanMatching(engine::World& world, Kavuri::Pondra::MatchingController& round);
  void PlanDrag(engine::Vec2 from, engine::Vec2 to);
  // In the driving scene: plans the visit's next gesture and returns true, or false when there is none yet.
  bool PlanDriving(engine::World& world, Kavuri::Pondra::DrivingController& driving);
  bool TapButton(engine::World& world, const char* name);
  // On the title screen: plans a tap and returns true, or false to leave it
  // to the ordinary button choice.
  bool PlanTitle(engine::World& world, engine::GameObject& controller);
  bool TapIfReachable(engine::World& world, engine::GameObject* object);

  Finger finger_;
  double idleSince_ = -1;
  double figuresSeenAt_ = -1;
  int roundObjectId_ = 0;  // the object of the round being played
  int rounds_ = 0;
  bool guideTapped_ = false;
  int drags_ = 0;  // planned in this round
  int titleObjectId_ = 0;  // the title visit being played
  int titleVisits_ = 0;
  int settingsStep_ = 0;   // 0: done or not this visit; 1 open, 2 off, 3 on, 4 close
  int settingsMisses_ = 0;
  std::set<std::string> triedWrong_;  // car ids already dropped on a wrong silhouette this round
  // The driving visit: its steps and where it is.
  enum class DriveStep { Tap, Swipe, Hold, Chase, Camera, Horn, Back, Yes };
  std::vector<DriveStep> driveSteps_;
  size_t driveNext_ = 0;
  int drivingObjectId_ = 0;
  double chaseUntil_ = -1;
  engine::World* watched_ = nullptr;  // whose scene events mark the controllers stale
  int sceneHandler_ = 0;
  bool controllersStale_ = true;
  engine::Ref<Kavuri::Pondra::MatchingController> round_;
  engine::Ref<Kavuri::Pondra::DrivingController> driving_;
  engine::Ref<engine::GameObject> title_;
  bool keptRound_ = false, keptDriving_ = false, keptTitle_ = false;
  std::mt19937 random_{20240607};      // the player's own choices leave the game's random draws alone
};

}  // namespace pondra_app
