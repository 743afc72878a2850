// Object lifecycle: hook order, activation, destruction and references.
#include "engine/core/Callback.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Note writes through this pointer without a check, so it has to point at a live vector before the
// first Recorder receives a hook.
std::vector<std::string>* gJournal = nullptr;

// Writes "name:hook" for every hook it receives.
class Recorder : public Component {
public:
  // On an active object Awake and OnEnable run inside AddComponent, so a tag assigned to its
  // result comes too late for them and they are noted as "r". Templates and copies hold the hooks
  // back until the tag is in place.
  std::string tag = "r";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }

private:
  void Note(const char* hook) { gJournal->push_back(tag + ":" + hook); }
};

// The order of the members matters. The vectors come first, then the binding of gJournal, then the
// world, so hooks have somewhere to write from the start. Destruction runs the other way round,
// which lets both vectors outlive the world.
class LifecycleTest : public ::testing::Test {
protected:
  ~LifecycleTest() override {
    gJournal = &sink;  // the world's own teardown still reports hooks
  }
  std::vector<std::string> journal;
  std::vector<std::string> sink;
  // The value is of no interest; the initialiser is used for its side effect, which sets gJournal
  // after journal exists and before tw is built.
  bool bound = (gJournal = &journal, true);
  testing_support::TestWorld tw{{.useDataDir = false}};
  World& world = tw.world();
};

// Inside a template's builder AddComponent does not run Awake yet. The hooks wait until the
// builder has returned, so a component can rely in Awake on fields that were filled in after it
// was added.
TEST_F(LifecycleTest, CreationHookRunsDuringInstantiationAfterTheTreeIsBuilt) {
  bool fieldSeenInAwake = false;
  // Awake writes through seen without a check, so the builder must set that pointer even though
  // field is the one being tested.
  struct Reader : Component {
    int* field = nullptr;
    bool* seen = nullptr;
    void Awake() override { *seen = field != nullptr; }
  };
  int value = 7;
  world.RegisterTemplate("Thing", [&](World&, GameObject& root) {
    auto* r = root.AddComponent<Reader>();
    r->seen = &fieldSeenInAwake;
    r->field = &value;  // set after AddComponent, as a scene would
    root.AddComponent<Recorder>()->tag = "a";
  });
  GameObject* obj = world.Instantiate("Thing");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->name(), "Thing");
  EXPECT_TRUE(fieldSeenInAwake);
  // Start is absent because no frame has been stepped since the object was made.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  EXPECT_EQ(obj->transform().position(), Vec3{});
}

// Activation is what releases Awake and OnEnable; two frames spent inactive bring no hooks at all.
// Start then comes in the first active frame just before Update, so two more frames give one Start
// and two Updates.
TEST_F(LifecycleTest, FirstFrameHookRunsOnceBeforeUpdateAndOnlyWhileActive) {
  GameObject* obj = world.CreateObject("o");
  obj->SetActive(false);
  obj->AddComponent<Recorder>();
  world.StepFrames(2);
  EXPECT_TRUE(journal.empty()) << "an inactive object gets no hooks";
  obj->SetActive(true);
  world.StepFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:Update"}));
}

// The parent is switched and the child's component gets the hooks. Of the two frames stepped after
// the clear, the inactive one brings no Update, and Start is not repeated when the child comes
// back.
TEST_F(LifecycleTest, DisablingAndReenablingCallsTheHooksInOrder) {
  GameObject* parent = world.CreateObject("p");
  GameObject* child = parent->CreateChild("c");
  child->AddComponent<Recorder>();
  world.StepFrames(1);
  journal.clear();
  parent->SetActive(false);
  world.StepFrames(1);
  parent->SetActive(true);
  world.StepFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:OnDisable", "r:OnEnable", "r:Update"}));
}

// Destroy merely queues the object. References stay set until the end of the next frame, when
// OnDisable and OnDestroy run in that order and both the object's and the component's Ref turn
// false.
TEST_F(LifecycleTest, DeferredDestroyEndsTheFrameAndEmptiesReferences) {
  GameObject* obj = world.CreateObject("o");
  auto* rec = obj->AddComponent<Recorder>();
  Ref<GameObject> objRef(obj);
  Ref<Recorder> compRef(rec);
  world.StepFrames(1);
  journal.clear();
  world.Destroy(obj);
  EXPECT_TRUE(objRef) << "deferred to the end of the frame";
  world.StepFrames(1);
  EXPECT_FALSE(objRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:OnDisable", "r:OnDestroy"}))
      << "a queued object skips its per-frame hook";
  EXPECT_EQ(world.Find("o"), nullptr);
}

// No frame is stepped: the hooks have run and the child's reference is empty by the time
// DestroyImmediate returns. Just the last entry is compared, since the earlier Awake and OnEnable
// were noted before the tag was set.
TEST_F(LifecycleTest, ImmediateDestroyTakesTheChildrenAlong) {
  GameObject* parent = world.CreateObject("p");
  GameObject* child = parent->CreateChild("c");
  child->AddComponent<Recorder>()->tag = "child";
  Ref<GameObject> childRef(child);
  world.DestroyImmediate(parent);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(journal.back(), "child:OnDestroy");
}

// These hooks run within the calls themselves, with no frame between them. Quit notifies the
// components and leaves quitRequested set.
TEST_F(LifecycleTest, PauseResumeAndQuitReachEveryActiveComponent) {
  world.CreateObject("o")->AddComponent<Recorder>();
  journal.clear();
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(false);
  world.Quit();
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Pause", "r:Resume", "r:Quit"}));
  EXPECT_TRUE(world.quitRequested());
}

// A handler added with an owner is tied to that owner's life, while one added without an owner is
// not. With a gone, Invoke(1) skips the 10 and yields 100 from b and then 1.
TEST_F(LifecycleTest, CallbackListSkipsHandlersOfDestroyedComponents) {
  CallbackList<int> list;
  std::vector<int> got;
  auto* a = world.CreateObject("a")->AddComponent<Recorder>();
  auto* b = world.CreateObject("b")->AddComponent<Recorder>();
  list.Add(a, [&](int v) { got.push_back(v * 10); });
  list.Add(b, [&](int v) { got.push_back(v * 100); });
  list.Add([&](int v) { got.push_back(v); });
  world.DestroyImmediate(a->gameObject());
  list.Invoke(1);
  EXPECT_EQ(got, (std::vector<int>{100, 1}));
}

// A handler removed during a round is skipped if its turn has not come, and one added during a
// round waits for the next. The second round runs "first" again, which adds another "late", but
// that one has to wait too, so "late" shows up once.
TEST_F(LifecycleTest, CallbackListToleratesRemovalAndAdditionWhileRaised) {
  CallbackList<> list;
  std::vector<std::string> got;
  // Declared ahead of the first handler, which captures it by reference: the id is not known until
  // the second Add returns and is read when the list is raised.
  int second = 0;
  list.Add([&] {
    got.push_back("first");
    list.Remove(second);
    list.Add([&] { got.push_back("late"); });
  });
  second = list.Add([&] { got.push_back("second"); });
  list.Add([&] { got.push_back("third"); });
  list.Invoke();
  EXPECT_EQ(got, (std::vector<std::string>{"first", "third"}));
  got.clear();
  list.Invoke();
  EXPECT_EQ(got, (std::vector<std::string>{"first", "third", "late"}));
}

// A path is followed child by child from the object it is asked of, and a missing part gives null.
// The search by type passes over inactive objects unless true is passed.
TEST_F(LifecycleTest, LookupByNameTypeAndChildPath) {
  GameObject* root = world.CreateObject("Dialog");
  GameObject* frame = root->CreateChild("FitArea")->CreateChild("Frame");
  frame->AddComponent<Recorder>();
  EXPECT_EQ(root->Find("FitArea/Frame"), frame);
  EXPECT_EQ(root->Find("FitArea/Nope"), nullptr);
  EXPECT_EQ(world.Find("Dialog"), root);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), frame->GetComponent<Recorder>());
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), frame->GetComponent<Recorder>());
  frame->SetActive(false);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(world.FindObjectOfType<Recorder>(true), nullptr);
}

// The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees about z to (0, 2, 0),
// and then shifted by the parent's position to (10, 2, 0).
TEST_F(LifecycleTest, TransformHierarchyComposesPositionsRotationsAndScales) {
  GameObject* parent = world.CreateObject("p");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localScale = {2, 2, 2};
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  GameObject* child = parent->CreateChild("c");
  child->transform().localPosition = {1, 0, 0};
  Vec3 p = child->transform().position();
  // The comparison allows a small error, because a quarter turn worked out in floating point does
  // not give exact zeros.
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  child->transform().SetParent(nullptr);  // keeps the world position
  // Without a parent the local position is the world position, so y goes from 0 to 2 while the
  // object stays where it was.
  EXPECT_NEAR(child->transform().localPosition.y, 2, 1e-4);
  EXPECT_EQ(child->scene(), parent->scene());
}

// Component fields are copied along with the whole tree of children, and before the hooks run: the
// copy's Awake is already noted under "shadow", a tag the original was given after its own Awake.
TEST_F(LifecycleTest, CloneCopiesComponentStateAndRunsCreationHooks) {
  struct Counter : Component {
    int value = 0;
  };
  GameObject* original = world.CreateObject("piece");
  original->AddComponent<Counter>()->value = 42;
  original->CreateChild("shadow")->AddComponent<Recorder>()->tag = "shadow";
  journal.clear();
  GameObject* copy = world.Clone(*original);
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->GetComponent<Counter>()->value, 42);
  ASSERT_NE(copy->Find("shadow"), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"shadow:Awake", "shadow:OnEnable"}));
}

}  // namespace

// The journal runs on through all the stages after the first check, so the final comparison also
// fixes the order of hooks between objects within a frame.
TEST_F(LifecycleTest, AnObjectPassedByAsQuietStillWakesWhatJoinsItOrBecomesReady) {
  // Objects whose components have no per-frame hooks are passed by after a
  // frame, and the start pass rests while nothing changes: neither may miss
  // a component added later, enabled later, or moved under an active parent.
  struct Quiet : Component {};
  // The tag is set in the constructor so that even Awake and OnEnable, which may run inside
  // AddComponent, are noted under the right name.
  struct Named : Recorder {
    explicit Named(const char* name) { tag = name; }
  };
  GameObject* quiet = world.CreateObject("quiet");
  quiet->AddComponent<Quiet>();
  GameObject* hidden = world.CreateObject("hidden");
  // Switched off before the child exists, so "moved" is born inactive and its component gets no
  // hook in the three frames that follow.
  hidden->SetActive(false);
  GameObject* moved = hidden->CreateChild("moved");
  moved->AddComponent<Named>("moved");
  world.StepFrames(3);
  ASSERT_TRUE(journal.empty());

  quiet->AddComponent<Named>("joined");
  world.StepFrames(1);
  auto* late = world.CreateObject("late")->AddComponent<Named>("late");
  // Awake and OnEnable have already run by now, so this adds OnDisable. Start has not run yet and
  // is held back until the component is enabled again, two frames later.
  late->SetEnabled(false);
  world.StepFrames(2);
  late->SetEnabled(true);
  world.StepFrames(1);
  // The new parent is active, so Awake and OnEnable come with the move and Start follows in the
  // next frame.
  moved->transform().SetParent(&quiet->transform());
  world.StepFrames(1);
  // In the first of the two frames "joined" skips its Update because its own object is queued, but
  // "moved", a child of that object, still gets one. At the end of that frame both receive
  // OnDisable before either receives OnDestroy. The second frame leaves "late" alone.
  world.Destroy(quiet);
  world.StepFrames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "joined:Awake", "joined:OnEnable", "joined:Start", "joined:Update",  // added
                         "late:Awake", "late:OnEnable", "late:OnDisable",                    // made off
                         "joined:Update", "joined:Update",                                    // two frames
                         "late:OnEnable", "late:Start", "joined:Update", "late:Update",       // enabled
                         "moved:Awake", "moved:OnEnable", "moved:Start", "joined:Update",     // moved
                         "moved:Update", "late:Update",
                         "moved:Update", "late:Update",  // the frame that ends with the destroying
                         "joined:OnDisable", "moved:OnDisable", "joined:OnDestroy", "moved:OnDestroy",
                         "late:Update"}));
  EXPECT_EQ(world.Find("quiet"), nullptr);
  EXPECT_EQ(world.Find("moved"), nullptr);
}
