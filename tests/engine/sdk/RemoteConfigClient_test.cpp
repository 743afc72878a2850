// The remote-configuration client: defaults and typed reads, fetch and
// activate over real HTTP, every failure with its reason, throttling, the
// frame each call ends on, the limits on replies, keys and the cache, and
// what survives a restart.
#include "engine/sdk/RemoteConfigClient.h"

#include "engine/base/Assets.h"
#include "engine/net/DataFile.h"
#include "engine/net/DurableWriter.h"
#include "engine/net/WallClock.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

using namespace engine;
using namespace std::chrono_literals;
using testing_support::LocalHttpServer;

namespace {

// How a fetch task ended, seen from its plain continuation.
struct Ended {
  ServiceTask::State state;
  // The thread the continuation ran on; tests compare it with their own to show that the fetch
  // ended on the main thread.
  std::thread::id thread;
  int frames;  // stepped from the start to the end
};

// Gives each test a local server and a world whose client points at it. The client is made on
// first use, and it reads its cache file then, so files and settings that it should see at its
// start must be in place before the first call of client().
class RemoteConfigClientTest : public ::testing::Test {
protected:
  // Must stay declared before tw: members are initialised in this order, and MakeWorld already
  // asks the server for its URL. Destruction runs the other way, so the world goes before the
  // server it talks to.
  LocalHttpServer server;
  std::unique_ptr<testing_support::TestWorld> tw = MakeWorld();

  std::unique_ptr<testing_support::TestWorld> MakeWorld() {
    auto w = std::make_unique<testing_support::TestWorld>();
    Configure(w->world());
    return w;
  }
  // Tests that restart the world or build their own call this again before they use the client.
  // The one-hour interval makes a second plain fetch throttled, and the one-second time-out keeps
  // the hanging server cheap to test.
  void Configure(World& world) {
    world.settings().Set("remote_config.url", server.url("/config"));
    world.settings().Set("remote_config.fetch_timeout_s", 1);
    world.settings().Set("remote_config.minimum_fetch_interval_s", 3600);
  }
  World& world() { return tw->world(); }
  RemoteConfigClient& client() { return RemoteConfigClient::Of(world()); }

  // Starts the fetch and steps frames until its continuation has run.
  Ended FetchAndWait(std::optional<std::chrono::milliseconds> cacheAge = std::nullopt) {
    // Without a cache age the client applies its minimum fetch interval; with 0ms it goes to the
    // server whatever the age of the last fetch.
    auto task = cacheAge ? client().FetchAsync(*cacheAge) : client().FetchAsync();
    std::optional<Ended> ended;
    // The frame count is not known inside the continuation, so it is stored as 0 and filled in
    // after the stepping.
    task->ContinueWith([&](const ServiceTask& t) { ended = Ended{t.state(), std::this_thread::get_id(), 0}; });
    int frames = 0;
    // The comma expression counts one frame for each check that finds no end, then yields false to
    // go on. Once the continuation has run, the left side is true and nothing more is counted.
    EXPECT_TRUE(testing_support::StepUntil(world(), [&] { return ended.has_value() || (++frames, false); }));
    // If the fetch never ended, Running is returned, which no caller expects, and the empty
    // optional is not dereferenced.
    if (!ended) return {ServiceTask::State::Running, {}, frames};
    ended->frames = frames;
    return *ended;
  }
};

TEST_F(RemoteConfigClientTest, ReadsConvertTheDefaultsAndFailOnTheWrongType) {
  // One default of each kind, plus a string that is neither a boolean nor a number, to try the
  // reads across types.
  client().SetDefaults({{"flag", RemoteConfigValue(true)},
                        {"count", RemoteConfigValue(42LL)},
                        {"text", RemoteConfigValue(std::string("{\"isDisplay\": false}"))},
                        {"word", RemoteConfigValue(std::string("maybe"))}});
  EXPECT_EQ(client().GetBoolean("flag"), true);
  EXPECT_EQ(client().GetLong("count"), 42);
  // Any of these values can be read as text, so the number 42 gives "42"; the other direction
  // works only when the text parses.
  EXPECT_EQ(client().GetString("count"), "42");
  EXPECT_EQ(client().GetString("text"), "{\"isDisplay\": false}");
  EXPECT_EQ(client().GetBoolean("word"), std::nullopt);
  EXPECT_EQ(client().GetLong("word"), std::nullopt);
  // A boolean does not turn into 1 or 0: its text is "true", which is no number.
  EXPECT_EQ(client().GetLong("flag"), std::nullopt);
  // A missing key gives an empty optional, so callers can tell it from a stored false or an empty
  // string.
  EXPECT_EQ(client().GetBoolean("absent"), std::nullopt);
  EXPECT_EQ(client().GetString("absent"), std::nullopt);
}

// Each row: the text a server sent and what the typed reads make of it.
struct ConversionCase {
  const char* json;  // the value in the fetched object
  // An empty optional here and in the next field means that the typed read must refuse the text.
  std::optional<bool> boolean;
  std::optional<long long> integer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. It makes a failing row show its JSON and not the raw bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.json; }

class RemoteConfigConversionTest : public RemoteConfigClientTest,
                                   public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(RemoteConfigConversionTest, FetchedValuesAreReadByTheirText) {
  // The row is pasted in as raw JSON: -17 gives {"key": -17}, while a row with its own quotes
  // gives a JSON string.
  server.SetBody(std::string(R"({"key": )") + GetParam().json + "}");
  ASSERT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  client().ActivateAsync();
  EXPECT_EQ(client().GetBoolean("key"), GetParam().boolean);
  EXPECT_EQ(client().GetLong("key"), GetParam().integer);
}

// Words match without regard to case, and 1 and 0 serve as both boolean and integer. Other numbers
// are integers only: -17 is no boolean. Spaces around a number are ignored, but a fraction,
// trailing letters as in 3x, or twenty nines, which exceed a 64-bit integer, give nothing at all.
INSTANTIATE_TEST_SUITE_P(Texts, RemoteConfigConversionTest,
                         ::testing::Values(ConversionCase{"true", true, std::nullopt},
                                           ConversionCase{"false", false, std::nullopt},
                                           ConversionCase{R"("TRUE")", true, std::nullopt},
                                           ConversionCase{R"("off")", false, std::nullopt},
                                           ConversionCase{R"("maybe")", std::nullopt, std::nullopt},
                                           ConversionCase{"1", true, 1},
                                           ConversionCase{"0", false, 0},
                                           ConversionCase{"-17", std::nullopt, -17},
                                           ConversionCase{R"(" 50 ")", std::nullopt, 50},
                                           ConversionCase{"3.5", std::nullopt, std::nullopt},
                                           ConversionCase{R"("3x")", std::nullopt, std::nullopt},
                                           ConversionCase{R"("99999999999999999999")", std::nullopt, std::nullopt},
                                           ConversionCase{R"({"isDisplay": true})", std::nullopt, std::nullopt}));

TEST_F(RemoteConfigClientTest, FetchedValuesCountOnlyOnceActivated) {
  client().SetDefaults({{"Banner_on", RemoteConfigValue(true)}, {"count", RemoteConfigValue(3LL)}});
  // Banner_on contradicts its default, extra has no default, and count is left out, so the three
  // reads at the end each take a different path.
  server.SetBody(R"({"Banner_on": false, "extra": "x"})");
  Ended ended = FetchAndWait();
  EXPECT_EQ(ended.state, ServiceTask::State::Completed);
  EXPECT_EQ(ended.thread, std::this_thread::get_id());
  // At 60 frames a second, 0.05 s is 3 frames.
  EXPECT_EQ(ended.frames, 3);  // remote_config.latency_s: 0.05 s by default
  EXPECT_EQ(client().info().lastFetchStatus, LastFetchStatus::Success);
  // The fetch has succeeded, but its false is only held ready; reads still give the default until
  // ActivateAsync.
  EXPECT_EQ(client().GetBoolean("Banner_on"), true);
  // Activation has already completed when the call returns, so no frame is stepped before the
  // reads below.
  EXPECT_TRUE(client().ActivateAsync()->IsCompleted());
  EXPECT_EQ(client().GetBoolean("Banner_on"), false);
  EXPECT_EQ(client().GetString("extra"), "x");
  EXPECT_EQ(client().GetLong("count"), 3);  // not fetched: the default holds
}

struct FailureCase {
  // Also becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  LocalHttpServer::Mode mode;
  FetchFailureReason reason;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class RemoteConfigFailureTest : public RemoteConfigClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoteConfigFailureTest, AFailedFetchFaultsOnTheMainThreadAndKeepsTheValues) {
  // The default is true so that the last read can show that a failed fetch left the values alone.
  client().SetDefaults({{"Banner_on", RemoteConfigValue(true)}});
  server.SetMode(GetParam().mode);
  Ended ended = FetchAndWait();
  EXPECT_EQ(ended.state, ServiceTask::State::Faulted);
  EXPECT_EQ(ended.thread, std::this_thread::get_id());
  // The time-out (1 s) counts on the simulated clock; every other end comes with the latency.
  EXPECT_EQ(ended.frames, GetParam().mode == LocalHttpServer::Mode::Hang ? 60 : 3);
  RemoteConfigInfo info = client().info();
  EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
  EXPECT_EQ(info.lastFetchFailureReason, GetParam().reason);
  // Only a successful fetch sets the time. Had a failure set it, the next plain fetch would be
  // throttled.
  EXPECT_FALSE(info.fetchTime.has_value());
  // Activating after a failure finds nothing fetched and must not clear or replace the default.
  client().ActivateAsync();
  EXPECT_EQ(client().GetBoolean("Banner_on"), true);
}

// The reason depends on how far the fetch got: no usable answer, whether by status or time-out, is
// Error, while an answer that arrives but cannot be parsed is Other.
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteConfigFailureTest,
    ::testing::Values(FailureCase{"notFound", LocalHttpServer::Mode::NotFound, FetchFailureReason::Error},
                      FailureCase{"serverError", LocalHttpServer::Mode::ServerError, FetchFailureReason::Error},
                      FailureCase{"notJson", LocalHttpServer::Mode::NotJson, FetchFailureReason::Other},
                      FailureCase{"timeOut", LocalHttpServer::Mode::Hang, FetchFailureReason::Error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigClientTest, AJsonArrayIsNotAConfiguration) {
  // Valid JSON, but not an object with keys, so it fails with the same reason as text that is no
  // JSON.
  server.SetBody("[1, 2]");
  EXPECT_EQ(FetchAndWait().state, ServiceTask::State::Faulted);
  EXPECT_EQ(client().info().lastFetchFailureReason, FetchFailureReason::Other);
}

TEST_F(RemoteConfigClientTest, AFetchWithinTheMinimumIntervalIsThrottledUntilItsEnd) {
  ASSERT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  // Copied now because the later successful fetches overwrite it, and the end of the throttling is
  // reckoned from this one.
  WallClock::TimePoint fetched = *client().info().fetchTime;
  // Moves the wall clock without stepping frames. Half of the 3600 s interval has passed, so the
  // next plain fetch is still too early.
  WallClock::Of(world()).Shift(30min);
  Ended second = FetchAndWait();
  EXPECT_EQ(second.state, ServiceTask::State::Faulted);
  // A throttled fetch does not fail at once: it takes the same latency as an answered one.
  EXPECT_EQ(second.frames, 3);
  RemoteConfigInfo info = client().info();
  EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
  EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
  EXPECT_EQ(info.throttledEndTime, fetched + 1h);
  // Still the first request alone: the throttled call was settled without asking the server.
  EXPECT_EQ(server.requestCount(), 1);

  // A cache age of zero always asks the server.
  EXPECT_EQ(FetchAndWait(0ms).state, ServiceTask::State::Completed);
  EXPECT_EQ(server.requestCount(), 2);
  // Once the interval has passed, the default cache age asks it again.
  WallClock::Of(world()).Shift(61min);
  EXPECT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(RemoteConfigClientTest, SettingsChangeAtOnceTheirTaskEndsWithTheLatencyAndTheTimeOutFollowsThem) {
  RemoteConfigSettings settings = client().settings();
  // Configure gives the settings in seconds and the client reports them in milliseconds: 1 s is
  // 1000 and 3600 s is 3600000.
  EXPECT_EQ(settings.fetchTimeoutMs, 1000u);
  EXPECT_EQ(settings.minimumFetchIntervalMs, 3600000u);
  settings.minimumFetchIntervalMs = 0;
  settings.fetchTimeoutMs = 200;
  auto task = client().SetSettingsAsync(settings);
  // The new value can be read before any frame has run; only the task waits for the latency, 3
  // frames at 60 a second.
  EXPECT_EQ(client().settings().minimumFetchIntervalMs, 0u);
  world().StepFrames(2);
  EXPECT_FALSE(task->IsEnded());
  world().StepFrames(1);
  EXPECT_TRUE(task->IsCompleted());

  server.SetMode(LocalHttpServer::Mode::Hang);
  Ended ended = FetchAndWait();
  EXPECT_EQ(ended.state, ServiceTask::State::Faulted);
  // The 200 ms set above replace the configured second: 0.2 s at 60 frames a second is 12 frames,
  // not 60.
  EXPECT_EQ(ended.frames, 12);  // 0.2 s
}

TEST_F(RemoteConfigClientTest, AMainThreadContinuationRunsInTheNextFrame) {
  bool ran = false;
  auto task = client().FetchAsync();
  // ran takes the outcome and not merely the call, so a faulted fetch leaves it false and the wait
  // below fails.
  task->ContinueWithOnMainThread(world().mainThread(), [&](const ServiceTask& t) { ran = t.IsCompleted(); });
  ASSERT_TRUE(testing_support::StepUntil(world(), [&] { return ran; }));
}

// The restart happens with two generations in hand: one value activated, and a later one fetched
// but not activated. Both must come back, each in its own role.
TEST_F(RemoteConfigClientTest, FetchedAndActivatedValuesAndTheFetchTimeSurviveARestart) {
  server.SetBody(R"({"a": "activated"})");
  ASSERT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  client().ActivateAsync();
  server.SetBody(R"({"a": "fetched later"})");
  // The age of 0ms is needed: a plain fetch right after the first would be throttled and "fetched
  // later" would never arrive.
  ASSERT_EQ(FetchAndWait(0ms).state, ServiceTask::State::Completed);
  WallClock::TimePoint fetched = *client().info().fetchTime;

  tw->Restart();
  // The URL and the limits must be set again before client() makes the new client.
  Configure(world());
  EXPECT_EQ(client().GetString("a"), "activated");
  EXPECT_EQ(client().info().lastFetchStatus, LastFetchStatus::Success);
  // Both sides are cut to whole milliseconds because the cache keeps the time as fetch_time_ms and
  // loses anything finer.
  EXPECT_EQ(std::chrono::floor<std::chrono::milliseconds>(*client().info().fetchTime),
            std::chrono::floor<std::chrono::milliseconds>(fetched));
  // The restart comes at once: the default cache age is still running.
  EXPECT_EQ(FetchAndWait().state, ServiceTask::State::Faulted);
  // This is a new failure on top of the restored Success: the saved fetch time alone is enough to
  // throttle, and the throttled call does not discard the values still waiting for activation.
  EXPECT_EQ(client().info().lastFetchFailureReason, FetchFailureReason::Throttled);
  // What was fetched before the restart is activated now.
  client().ActivateAsync();
  EXPECT_EQ(client().GetString("a"), "fetched later");
}

TEST_F(RemoteConfigClientTest, AnUnreadableCacheFileStartsEmpty) {
  // The fixture's world is not needed here; the test works with a world whose client has not been
  // made yet.
  tw.reset();
  auto fresh = std::make_unique<testing_support::TestWorld>();
  // Written before the first RemoteConfigClient::Of on this world, which is when the cache is
  // read.
  std::ofstream(fresh->dataDir() / "remote_config.json") << "{ torn";
  Configure(fresh->world());
  auto& c = RemoteConfigClient::Of(fresh->world());
  EXPECT_EQ(c.GetString("a"), std::nullopt);
  // A bad cache counts as no cache: it is reported in the log, not as a failed fetch.
  EXPECT_EQ(c.info().lastFetchFailureReason, FetchFailureReason::None);
  EXPECT_TRUE(fresh->log().Contains("unreadable cache"));
}

// Found by fuzzing: members of the wrong type threw from the client's constructor.
TEST_F(RemoteConfigClientTest, ACacheWithMembersOfTheWrongTypeKeepsWhatItCanRead) {
  tw.reset();
  auto fresh = std::make_unique<testing_support::TestWorld>();
  // The file parses as JSON, but a number and an array stand where other types belong. The time is
  // the largest signed 64-bit number, which overflows if it is converted from milliseconds to
  // finer clock ticks.
  std::ofstream(fresh->dataDir() / "remote_config.json")
      << R"({"activated": {"a": "kept"}, "fetched_since_activation": 5, "last_fetch_status": 3,)"
      << R"( "last_fetch_failure_reason": [], "fetch_time_ms": 9223372036854775807})";
  Configure(fresh->world());
  auto& c = RemoteConfigClient::Of(fresh->world());
  // One bad member does not cost the others: the activated values are read although their
  // neighbours are not usable.
  EXPECT_EQ(c.GetString("a"), "kept");
  EXPECT_EQ(c.info().lastFetchFailureReason, FetchFailureReason::None);
}

TEST_F(RemoteConfigClientTest, AReplyOverTheCapIsAFailedFetchAndTheDefaultsStay) {
  world().settings().Set("remote_config.max_reply_bytes", 1000);
  client().SetDefaults({{"Banner_on", RemoteConfigValue(true)}});
  // The padding alone fills the 1000 bytes, and the JSON around it adds 31 more, so the reply is
  // over the cap although it is well formed.
  server.SetBody(R"({"Banner_on": false, "pad": ")" + std::string(1000, 'x') + "\"}");
  EXPECT_EQ(FetchAndWait().state, ServiceTask::State::Faulted);
  // The reason is Error and not Other, because the reply is refused for its size and not for its
  // content.
  EXPECT_EQ(client().info().lastFetchFailureReason, FetchFailureReason::Error);
  client().ActivateAsync();
  EXPECT_EQ(client().GetBoolean("Banner_on"), true);
}

TEST_F(RemoteConfigClientTest, KeysPastTheCountOrTheLengthLimitAreDroppedWithAWarning) {
  // The server's order does not decide what is kept. Of the short keys, d is the fourth in sorted
  // order and goes over the limit of 3, and muchtoolongkey has 14 characters against a limit of 8,
  // which makes the two drops in the warning.
  world().settings().Set("remote_config.max_keys", 3);
  world().settings().Set("remote_config.max_key_length", 8);
  // Keys come in their sorted order: a, b, c are kept; d is one too many.
  server.SetBody(R"({"d": "4", "a": "1", "c": "3", "b": "2", "muchtoolongkey": "x"})");
  ASSERT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  client().ActivateAsync();
  EXPECT_EQ(client().GetString("a"), "1");
  EXPECT_EQ(client().GetString("c"), "3");
  EXPECT_EQ(client().GetString("d"), std::nullopt);
  EXPECT_EQ(client().GetString("muchtoolongkey"), std::nullopt);
  EXPECT_TRUE(tw->log().Contains("2 keys of the answer dropped"));
}

TEST_F(RemoteConfigClientTest, TheCacheIsWrittenOffTheMainThreadAndAnOversizedOneIsSetAside) {
  server.SetBody(R"({"a": "kept"})");
  ASSERT_EQ(FetchAndWait().state, ServiceTask::State::Completed);
  client().ActivateAsync();
  // Waits for the queued write. Without it the file might not exist yet, and a late write could
  // replace the oversized one planted below.
  DurableWriter::Of(world()).Flush();
  auto cache = tw->dataDir() / "remote_config.json";
  // An assertion, because the next line dereferences the result.
  ASSERT_TRUE(ReadWholeFile(cache));
  EXPECT_NE(ReadWholeFile(cache)->find("kept"), std::string::npos);

  // A cache far over four replies' worth, and a temporary file of a killed run.
  std::ofstream(cache) << R"({"activated": {"a": ")" << std::string(20000, 'x') << R"("}})";
  std::ofstream(tw->dataDir() / "remote_config.json.tmp4242") << "half";
  tw->Restart();
  Configure(world());
  // Must come before the first client() after the restart, as the cache is measured when it is
  // loaded. With a cap of 1000 four replies come to 4000 bytes, and the file has over 20000.
  world().settings().Set("remote_config.max_reply_bytes", 1000);
  EXPECT_FALSE(client().GetString("a").has_value());
  EXPECT_TRUE(tw->log().Contains("set aside"));
  // The leftover temporary file is deleted, while the oversized cache is kept under another name
  // so that its content is not lost.
  EXPECT_FALSE(std::filesystem::exists(tw->dataDir() / "remote_config.json.tmp4242"));
  EXPECT_TRUE(std::filesystem::exists(tw->dataDir() / "remote_config.json.too-large"));
}

TEST(RemoteConfigUrl, RelativePathsResolveBesideTheAssetRootsAndOthersStay) {
  EXPECT_EQ(RemoteConfigClient::ResolveUrl("https://example.invalid/rc.json"), "https://example.invalid/rc.json");
  // An absolute path becomes a file URL with its special characters escaped. An unescaped # would
  // start a fragment and cut the path off at "b".
  EXPECT_EQ(RemoteConfigClient::ResolveUrl("/tmp/a b#c.json"), "file:///tmp/a%20b%23c.json");
  auto shipped = (std::filesystem::path(PONDRA_SOURCE_DIR) / "config/remote_config.json").lexically_normal();
  // The path resolves beside the given folder and not inside it: from the source folder's config/
  // it goes up one level and then down to config/remote_config.json. The asset root below works
  // the same way from assets.
  EXPECT_EQ(RemoteConfigClient::ResolveUrl("config/remote_config.json", std::string(PONDRA_SOURCE_DIR) + "/config/"),
            "file://" + shipped.string());
  Assets assets({std::filesystem::path(PONDRA_SOURCE_DIR) / "assets"});
  EXPECT_EQ(RemoteConfigClient::ResolveUrl("config/remote_config.json", {}, assets), "file://" + shipped.string());
}

TEST(RemoteConfigShippedFile, TheShippedConfigurationHoldsTheSixteenDefaults) {
  testing_support::TestWorldOptions options;
  // The asset root goes into the options before the world is built, because the relative URL below
  // is resolved beside it.
  options.assets = Assets({std::filesystem::path(PONDRA_SOURCE_DIR) / "assets"});
  options.settings.Set("remote_config.url", "config/remote_config.json");
  testing_support::TestWorld tw(options);
  auto& c = RemoteConfigClient::Of(tw.world());
  // No defaults are set on this client, so the values read below can come only from the fetched
  // file.
  auto task = c.FetchAsync(0ms);
  ASSERT_TRUE(testing_support::StepUntil(tw.world(), [&] { return task->IsEnded(); }));
  ASSERT_TRUE(task->IsCompleted()) << task->error();
  c.ActivateAsync();
  EXPECT_EQ(c.GetBoolean("Banner_on"), true);
  EXPECT_EQ(c.GetBoolean("Banner_adaptive"), false);
  EXPECT_EQ(c.GetLong("Interstitial_startCount"), 3);
  EXPECT_EQ(c.GetLong("Interstitial_retryInterval"), 50);
  EXPECT_EQ(c.GetLong("ReviewRequest_retryInterval"), 2880);
  // An object-like value is handed back as its text, and the caller has to parse it.
  EXPECT_EQ(c.GetString("CommonDialog_contents"), "{\"isDisplay\": false}");
  EXPECT_EQ(c.GetLong("TrackingPermissionDialog_startCount"), 2);
}

}  // namespace
