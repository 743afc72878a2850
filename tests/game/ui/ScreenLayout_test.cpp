// Every scene's layout on every device profile, with the banner shown and
// not: every button a child can press, every silhouette of every puzzle set
// and every figure at any of its start points lies inside the safe area and
// clear of the banner (the fit area's bottom edge, which keeps its margin).
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/world2d/Camera.h"
#include "engine/world2d/Collider2D.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/core/GameManager.h"
#include "game/matching/ShapeSnapTarget.h"
#include "tests/support/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace engine;
using Kavuri::Pondra::GameManager;

namespace {

struct LayoutCase {
  std::string device;
  bool bannerOn;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.device << (c.bannerOn ? "/banner" : "/no_banner"); }

// The rectangle a child may use: the safe area above the banner's room.
struct Allowed {
  Rect safe;
  float bottom;  // screen pixels
  bool Holds(Vec2 p) const {
    constexpr float kSlack = 0.5f;  // half a pixel of rounding
    return p.x >= safe.x - kSlack && p.x <= safe.xMax() + kSlack && p.y >= bottom - kSlack &&
           p.y <= safe.yMax() + kSlack;
  }
};

class ScreenLayoutTest : public ::testing::TestWithParam<LayoutCase> {
protected:
  ScreenLayoutTest() : game([] {
      testing_support::GameWorldOptions o;
      o.launch = false;
      o.world.device = GetParam().device;
      return o;
    }()) {
    auto remote = game.dataDir() / "remote_layout.json";
    std::ofstream(remote) << R"({"Interstitial_on": false, "Banner_adaptive": true, "Banner_on": )"
                          << (GetParam().bannerOn ? "true" : "false") << "}";
    game->settings().Set("remote_config.url", "file://" + remote.string());
    game->settings().Set("ads.network.fill", 1);
    game.Launch();
    // The fetch of the remote configuration ends in real time on a worker.
    EXPECT_TRUE(game.StepUntil([&] { return game.log().Contains("FirebaseRemoteConfigVariables..."); }, 600));
    game.StepSeconds(3);  // the banner has loaded and the screen is refitted
  }

  Allowed allowed() {
    GameManager* gm = GameManager::Instance();
    return {game->device().safeArea, gm->fitRectAnchorMin.y * float(game->device().height)};
  }

  // Walks every active object of the play scenes and the boot scene.
  template <class F>
  void ForEachSceneObject(F&& f) {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
      if (!o.activeInHierarchy()) return;
      f(o);
      for (auto* child : o.transform().children()) walk(*child->gameObject());
    };
    for (Scene* scene : game->loadedScenes())
      for (GameObject* root : scene->rootObjects()) walk(*root);
  }

  void CheckButtons(const std::string& sceneName) {
    const Allowed a = allowed();
    const Rect screen(0, 0, float(game->device().width), float(game->device().height));
    int checked = 0;
    ForEachSceneObject([&](GameObject& o) {
      // What a child can press now: shown and interactable (a hidden dialog
      // may wait off the screen for its slide-in).
      auto* button = o.GetComponent<Button>();
      if (!button || !button->IsInteractable() || CanvasGroup::StateOf(o).alpha <= 0) return;
      auto corners = o.GetComponent<RectTransform>()->GetScreenCorners();
      // A tap-anywhere area is meant to reach the screen's edges.
      if (corners[0].x <= screen.x && corners[0].y <= screen.y && corners[2].x >= screen.xMax() &&
          corners[2].y >= screen.yMax())
        return;
      ++checked;
      for (Vec2 c : corners)
        EXPECT_TRUE(a.Holds(c)) << sceneName << ": " << o.name() << " reaches (" << c.x << ", " << c.y
                                << "), allowed from y " << a.bottom << " in the safe area";
    });
    EXPECT_GT(checked, 0) << sceneName << " has buttons to press";
  }

  // Corners of a collider's box turned by `degrees` about `pivot`, then moved by `shift`.
  static std::vector<Vec2> TurnedCorners(const WorldShape2D& s, Vec2 pivot, float degrees, Vec2 shift) {
    float r = degrees * 3.14159265f / 180, c = std::cos(r), sn = std::sin(r);
    std::vector<Vec2> out;
    for (Vec2 k : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, 1}, Vec2{1, -1}}) {
      Vec2 p = s.center + s.axisX * k.x + s.axisY * k.y - pivot;
      out.push_back(Vec2{p.x * c - p.y * sn, p.x * sn + p.y * c} + pivot + shift);
    }
    return out;
  }

  void CheckBoard() {
    Camera* camera = Camera::Main(game.world());
    ASSERT_NE(camera, nullptr);
    const Allowed a = allowed();
    auto screenOf = [&](Vec2 w) {
      Vec3 s = camera->WorldToScreenPoint({w.x, w.y, 0});
      return Vec2{s.x, s.y};
    };
    GameObject* sets = game->Find("Sets");
    GameObject* layouts = game->Find("SpringPoints");
    ASSERT_TRUE(sets && layouts);
    for (auto* setT : sets->transform().children()) {
      GameObject* set = setT->gameObject();
      set->SetActive(true);  // its pictures and colliders are made when first shown
      int n = setT->childCount();
      for (auto* pieceT : setT->children()) {
        auto* collider = pieceT->gameObject()->GetComponent<Collider2D>();
        ASSERT_NE(collider, nullptr);
        const WorldShape2D shape = collider->worldShape();
        const Vec2 home = pieceT->position().xy();
        for (Vec2 c : TurnedCorners(shape, home, 0, {0, 0}))
          EXPECT_TRUE(a.Holds(screenOf(c))) << set->name() << " silhouette " << pieceT->gameObject()->name();
        // The figure may rest at any of the first n points of any layout, tilted either way.
        for (auto* layoutT : layouts->transform().children())
          for (int i = 0; i < n; ++i) {
            Vec2 point = layoutT->GetChild(i)->position().xy();
            for (float tilt : {-10.0f, 10.0f})
              for (Vec2 c : TurnedCorners(shape, home, tilt, point - home))
                EXPECT_TRUE(a.Holds(screenOf(c)))
                    << set->name() << " " << pieceT->gameObject()->name() << " at " << layoutT->gameObject()->name()
                    << " point " << i + 1 << " reaches (" << screenOf(c).x << ", " << screenOf(c).y << ")";
          }
      }
      set->SetActive(false);
    }
  }

  // Moves the loop on and waits until the scene's controller has started.
  void Visit(const char* scene, const std::function<void()>& go) {
    size_t from = game.trace().size();
    go();
    ASSERT_TRUE(game.StepUntil([&] {
      for (size_t i = from; i < game.trace().size(); ++i)
        if (game.trace()[i].value("ev", "") == "scene" && game.trace()[i].value("name", "") == scene) return true;
      return false;
    }));
    game.StepSeconds(1.5);
  }

  testing_support::GameWorld game;
};

TEST_P(ScreenLayoutTest, EverythingAChildTouchesLiesInsideTheSafeAreaAndClearOfTheBanner) {
  GameManager* gm = GameManager::Instance();
  if (GetParam().bannerOn) {
    auto* client = game->Find("GoogleMobileAdsClient")->GetComponent<Kavuri::Helper::Ads::GoogleMobileAdsClient>();
    ASSERT_GE(game.FrameOf("ad", {{"op", "loaded"}, {"format", "banner"}}), 0);
    EXPECT_GE(gm->fitRectAnchorMin.y * float(game->device().height),
              client->bannerHeightInPixels + game->device().safeArea.y)
        << "the fit keeps the loaded banner's room";
  }
  CheckButtons("Title");
  Visit("Matching", [&] { gm->GoToMatching(); });
  CheckButtons("Matching");
  CheckBoard();
  Visit("Driving", [&] {
    gm->carIds = {"1", "2", "3"};
    gm->GoToDriving();
  });
  CheckButtons("Driving");
}

std::vector<LayoutCase> AllProfiles() {
  std::vector<LayoutCase> out;
  for (const std::string& name : DeviceProfile::Names())
    for (bool banner : {true, false}) out.push_back({name, banner});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenLayoutTest, ::testing::ValuesIn(AllProfiles()), [](const auto& info) {
  std::string name = info.param.device + (info.param.bannerOn ? "_banner" : "_no_banner");
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
