// Scenes: load order, survivors, templates, prefix-free bookkeeping.
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// LoadScene finishes within the call, while the asynchronous load and unload are done after one
// more frame. The persistent scene that holds Keeper is not listed among the loaded scenes, so the
// count falls from 2 to 1 although Keeper lives on.
TEST(SceneTest, LoadedScenesKeepLoadOrderAndSurvivorsOutliveUnloads) {
  testing_support::TestWorld tw({.useDataDir = false});
  World& w = tw.world();
  w.RegisterScene("Boot", [](World& world, Scene&) { world.CreateObject("GameManager"); });
  w.RegisterScene("Title", [](World& world, Scene&) {
    GameObject* keeper = world.CreateObject("Keeper");
    // This moves Keeper out of the scene being loaded, which leaves TitleController as its one
    // root object.
    world.DontDestroyOnLoad(keeper);
    world.CreateObject("TitleController");
  });
  w.LoadScene("Boot");
  auto op = w.LoadSceneAsync("Title");
  w.StepFrames(1);
  ASSERT_TRUE(op->isDone());
  auto scenes = w.loadedScenes();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]->name(), "Boot");
  EXPECT_EQ(scenes[1]->name(), "Title");
  EXPECT_EQ(scenes[1]->rootObjects().size(), 1u) << "the survivor moved out of the scene";
  w.UnloadSceneAsync("Title");
  w.StepFrames(1);
  EXPECT_EQ(w.loadedScenes().size(), 1u);
  EXPECT_NE(w.Find("Keeper"), nullptr);
  EXPECT_EQ(w.Find("TitleController"), nullptr);
  EXPECT_NE(w.Find("GameManager"), nullptr);
}

// The scene is chosen when the object is made: the persistent one as long as nothing is loaded,
// the active one after that. An unknown template name gives null and a log line, so callers have
// to check the result.
TEST(SceneTest, InstantiatedObjectsGoToTheActiveSceneAndUnknownTemplatesFailSafe) {
  testing_support::TestWorld tw({.useDataDir = false});
  World& w = tw.world();
  w.RegisterTemplate("Piece", [](World&, GameObject& root) { root.CreateChild("Shadow"); });
  GameObject* early = w.Instantiate("Piece");
  EXPECT_EQ(early->scene(), w.persistentScene()) << "before any scene, objects survive";
  w.RegisterScene("Boot", [](World&, Scene&) {});
  Scene* boot = w.LoadScene("Boot");
  GameObject* later = w.Instantiate("Piece");
  EXPECT_EQ(later->scene(), boot);
  // A child made inside the builder lands in the same scene as its root.
  EXPECT_EQ(later->Find("Shadow")->scene(), boot);
  EXPECT_EQ(w.Instantiate("Nope"), nullptr);
  EXPECT_TRUE(tw.log().Contains("no template named Nope"));
}

}  // namespace
