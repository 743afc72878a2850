// Two worlds in one process keep to themselves: each sees its own log lines
// in its own trace, shown by its own log switch, its own assets and
// configuration folder and its own values of the game's statics, and is the
// current world of its own thread and its own steps.
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/core/WorldLocal.h"
#include "engine/net/WorkerThread.h"
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace engine;

namespace {

// Logs one line a frame naming its world, and counts the frames on which the
// current world was another.
class Chatter : public Component {
public:
  std::string name;
  int foreignCurrent = 0;
  void Awake() override { foreignCurrent += World::Current() != &world(); }
  void OnApplicationQuit() override { foreignCurrent += World::Current() != &world(); }
  void Update() override {
    if (World::Current() != &world()) ++foreignCurrent;
    Log::Info(name + " frame " + std::to_string(world().time().frameCount));
  }
};

// One side: a world with its own asset root and configuration folder.
struct Side {
  explicit Side(std::string n) : name(std::move(n)) {
    std::ofstream(root.path() / "marker.txt") << name;
    std::ofstream(root.path() / (name + "-only.txt")) << name;
  }
  WorldConfig Config() const {
    WorldConfig config;
    config.assets = Assets({root.path()});
    config.configDir = root.path() / "config";
    return config;
  }
  // Builds the world on the calling thread (its main thread) and its chatter.
  void Make() {
    world = std::make_unique<World>(Config());
    world->traceSink = [this](const nlohmann::json& line) {
      if (line["ev"] == "log") logs.push_back(line["text"].get<std::string>());
    };
    chatter = world->CreateObject("Chatter")->AddComponent<Chatter>();
    chatter->name = name;
  }
  // Every traced log line that names a world names this one.
  ::testing::AssertionResult HeardOnlyItself(const std::string& other) const {
    int own = 0;
    for (auto& l : logs) {
      if (l.find(other) != std::string::npos) return ::testing::AssertionFailure() << name << " traced: " << l;
      own += l.find(name + " frame") != std::string::npos;
    }
    if (own == 0) return ::testing::AssertionFailure() << name << " traced none of its own lines";
    return ::testing::AssertionSuccess();
  }

  std::string name;
  testing_support::TempDir root;
  std::unique_ptr<World> world;
  Chatter* chatter = nullptr;
  std::vector<std::string> logs;
};

class TwoWorldsTest : public ::testing::Test {
protected:
  TwoWorldsTest() { Log::SetEcho(false); }
  ~TwoWorldsTest() override { Log::SetEcho(true); }
  Side a{"alpha"}, b{"bravo"};
};

TEST_F(TwoWorldsTest, OnTwoThreadsEachTracesItsOwnLogAndFindsItsOwnAssets) {
  constexpr int kFrames = 300;
  auto run = [](Side& side) {
    side.Make();
    side.world->StepFrames(kFrames);
  };
  std::thread ta(run, std::ref(a)), tb(run, std::ref(b));
  ta.join();
  tb.join();

  for (auto* s : {&a, &b}) {
    SCOPED_TRACE(s->name);
    EXPECT_EQ(s->chatter->foreignCurrent, 0);
    EXPECT_EQ(std::count_if(s->logs.begin(), s->logs.end(), [&](auto& l) { return l.find(s->name) == 0; }), kFrames);
    EXPECT_EQ(s->world->assets().Find("marker.txt"), s->root.path() / "marker.txt");
    EXPECT_EQ(s->world->configDir(), s->root.path() / "config");
  }
  EXPECT_TRUE(a.HeardOnlyItself("bravo"));
  EXPECT_TRUE(b.HeardOnlyItself("alpha"));
  EXPECT_TRUE(a.world->assets().Find("bravo-only.txt").empty());
  EXPECT_TRUE(b.world->assets().Find("alpha-only.txt").empty());
}

TEST_F(TwoWorldsTest, SteppedInTurnOnOneThreadEachStepIsItsOwnWorldAndTheCurrentOneStays) {
  a.Make();
  b.Make();
  a.world->MakeCurrent();
  for (int i = 0; i < 50; ++i) {
    a.world->Step(1.0 / 60);
    b.world->Step(1.0 / 60);
    ASSERT_EQ(World::Current(), a.world.get()) << "a step leaves the thread's current world as it found it";
  }
  // Hooks run outside a step see their own world too.
  b.world->RegisterTemplate("Late", [](World&, GameObject& root) { root.AddComponent<Chatter>()->name = "bravo"; });
  auto* late = b.world->Instantiate("Late")->GetComponent<Chatter>();
  b.world->Quit();
  EXPECT_EQ(World::Current(), a.world.get());
  EXPECT_EQ(late->foreignCurrent, 0);
  EXPECT_EQ(a.chatter->foreignCurrent, 0);
  EXPECT_EQ(b.chatter->foreignCurrent, 0);
  EXPECT_TRUE(a.HeardOnlyItself("bravo"));
  EXPECT_TRUE(b.HeardOnlyItself("alpha"));
}

TEST_F(TwoWorldsTest, EachWorldHasItsOwnLogSwitchAndItsOwnValueOfAStatic) {
  static WorldLocal<int> value{5};
  a.Make();
  b.Make();
  {
    World::Scope scope(*a.world);
    Log::SetEnabled(false);
    value = 1;
  }
  std::vector<std::pair<std::string, bool>> lines;  // text, shown
  std::mutex mutex;
  int listener = Log::AddListener([&](LogLevel, std::string_view text, bool shown) {
    std::lock_guard lock(mutex);
    lines.emplace_back(std::string(text), shown);
  });
  a.world->Step(1.0 / 60);
  b.world->Step(1.0 / 60);
  std::thread worker([&] {
    World::BindThisThread(a.world.get());
    Log::Info("worker line of alpha");
  });
  worker.join();
  EXPECT_EQ(value.In(*a.world), 1);
  EXPECT_EQ(value.In(*b.world), 5) << "made from the initial value, untouched by alpha's";

  // A thread with no world keeps no value: it reads the initial one.
  std::thread stranger([&] {
    value = 9;
    EXPECT_EQ(value.Get(), 5);
    EXPECT_TRUE(Log::Enabled()) << "the process's switch";
  });
  stranger.join();
  Log::RemoveListener(listener);

  EXPECT_THAT(lines, testing::Contains(std::pair<std::string, bool>("alpha frame 1", false)));
  EXPECT_THAT(lines, testing::Contains(std::pair<std::string, bool>("bravo frame 1", true)));
  EXPECT_THAT(lines, testing::Contains(std::pair<std::string, bool>("worker line of alpha", false)))
      << "a thread bound to a world logs by that world's switch";
  EXPECT_THAT(lines, testing::Contains(testing::Pair(testing::HasSubstr("no world current"), true)))
      << "the refused write says so";
}

TEST_F(TwoWorldsTest, ABackgroundThreadBoundToOneWorldLogsToItAloneAnUnboundOneToBoth) {
  a.Make();
  b.Make();
  std::thread bound([&] {
    World::BindThisThread(a.world.get());
    Log::Info("worker line of alpha");
    World::BindThisThread(nullptr);
  });
  bound.join();
  std::thread unbound([] { Log::Info("worker line of nobody"); });
  unbound.join();
  a.world->Step(1.0 / 60);
  b.world->Step(1.0 / 60);
  EXPECT_THAT(a.logs, testing::Contains("worker line of alpha"));
  EXPECT_THAT(b.logs, testing::Not(testing::Contains("worker line of alpha")));
  EXPECT_THAT(a.logs, testing::Contains("worker line of nobody"));
  EXPECT_THAT(b.logs, testing::Contains("worker line of nobody"));
}

TEST_F(TwoWorldsTest, AnEngineWorkerLogsToTheWorldItWasMadeFor) {
  a.Make();
  b.Make();
  std::optional<WorkerThread> worker;
  {
    World::Scope scope(*a.world);
    worker.emplace();
  }
  std::promise<void> done;
  worker->Post([&] {
    Log::Info("job line of alpha");
    done.set_value();
  });
  done.get_future().wait();
  a.world->Step(1.0 / 60);
  b.world->Step(1.0 / 60);
  EXPECT_THAT(a.logs, testing::Contains("job line of alpha"));
  EXPECT_THAT(b.logs, testing::Not(testing::Contains("job line of alpha")));
}

}  // namespace
