// The analytics client: one JSON line per call in analytics.jsonl (written by
// the writer thread), the size limit that keeps the newest lines, the trace,
// and the upload on the World's clock that drops only what the server has
// taken.
#include "engine/sdk/AnalyticsClient.h"

#include "engine/net/DataFile.h"
#include "engine/net/DurableWriter.h"
#include "engine/net/WallClock.h"
#include "tests/support/KillMidWrite.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

using namespace engine;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LocalHttpServer;

namespace {

std::vector<json> LinesOf(const std::filesystem::path& file) {
  std::vector<json> lines;
  auto text = ReadWholeFile(file);
  if (!text) return lines;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    lines.push_back(json::parse(text->substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// The lines on disk once the writer thread has caught up.
std::vector<json> LinesOnDisk(World& world, const std::filesystem::path& file) {
  DurableWriter::Of(world).Flush();
  return LinesOf(file);
}

TEST(AnalyticsClient, EachCallIsOneLineInTheDataDirectoryAndOneTraceLine) {
  testing_support::TestWorld tw;
  WallClock::Of(tw.world()).Set(WallClock::TimePoint(std::chrono::milliseconds(1714566896789)));
  auto& analytics = AnalyticsClient::Of(tw.world());
  analytics.SetUserProperty("app_version", "1.0.0");
  analytics.LogEvent("review_request_yes");
  analytics.LogEvent("ATTDialogCallback", {{"att_status", "authorized"}});

  auto lines = LinesOnDisk(tw.world(), tw.dataDir() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (json{{"time", "2024-05-01T12:34:56.789Z"}, {"session", analytics.sessionId()},
                            {"kind", "property"}, {"name", "app_version"}, {"value", "1.0.0"}}));
  EXPECT_EQ(lines[1]["kind"], "event");
  EXPECT_EQ(lines[1]["name"], "review_request_yes");
  EXPECT_FALSE(lines[1].contains("params"));
  EXPECT_EQ(lines[2]["params"], (json{{"att_status", "authorized"}}));
  EXPECT_EQ(analytics.sessionId().size(), 16u);

  auto traced = tw.TraceOf("analytics");
  ASSERT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced[0]["kind"], "property");
  EXPECT_EQ(traced[0]["name"], "app_version");
  EXPECT_EQ(traced[0]["value"], "1.0.0");
  EXPECT_EQ(traced[2]["params"], (json{{"att_status", "authorized"}}));
  // Without an upload URL the lines stay.
  EXPECT_EQ(analytics.pendingLines(), 3);
}

TEST(AnalyticsClient, LinesOfEarlierRunsAreKeptAndAppendedTo) {
  testing_support::TestWorld tw;
  AnalyticsClient::Of(tw.world()).LogEvent("first");
  std::string firstSession = AnalyticsClient::Of(tw.world()).sessionId();
  tw.Restart();
  std::ofstream(tw.dataDir() / "analytics.jsonl.tmp4242") << "a rewrite a killed run left";
  AnalyticsClient::Of(tw.world()).LogEvent("second");
  EXPECT_FALSE(std::filesystem::exists(tw.dataDir() / "analytics.jsonl.tmp4242"));
  auto lines = LinesOnDisk(tw.world(), tw.dataDir() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "first");
  EXPECT_EQ(lines[1]["name"], "second");
  EXPECT_NE(lines[0]["session"], lines[1]["session"]);
  EXPECT_EQ(AnalyticsClient::Of(tw.world()).pendingLines(), 2);
}

TEST(AnalyticsClient, PastTheSizeLimitTheFileKeepsTheNewestLines) {
  testing_support::TestWorld tw;
  tw->settings().Set("analytics.max_file_bytes", 4096);
  auto& analytics = AnalyticsClient::Of(tw.world());
  for (int i = 0; i < 200; ++i) analytics.LogEvent("event_" + std::to_string(i));
  auto file = tw.dataDir() / "analytics.jsonl";
  auto lines = LinesOnDisk(tw.world(), file);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(std::filesystem::file_size(file), 4096u);
  EXPECT_EQ(lines.back()["name"], "event_199");
  EXPECT_EQ(int(lines.size()), analytics.pendingLines());
  // The kept lines are the newest ones, in order, with none missing.
  int first = std::stoi(lines.front()["name"].get<std::string>().substr(6));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["name"], "event_" + std::to_string(first + int(i)));

  // A later run starts from the kept lines.
  tw.Restart();
  tw->settings().Set("analytics.max_file_bytes", 4096);
  EXPECT_EQ(AnalyticsClient::Of(tw.world()).pendingLines(), int(lines.size()));
}

// A file past the limit is read from its tail, not whole: the newest whole
// lines within the limit stay, and a line that begins exactly at the cut
// is whole and stays too.
TEST(AnalyticsClient, AFileOverTheLimitKeepsTheNewestWholeLinesOfItsTail) {
  constexpr int kLineBytes = 64;  // newline included
  auto line = [](int n) {
    std::string text = R"({"kind": "event", "name": "e)" + std::to_string(n) + R"(", "pad": ")";
    return text + std::string(kLineBytes - text.size() - 3, 'x') + "\"}\n";
  };
  struct Case {
    std::size_t limit;
    int kept;
  };
  for (auto c : {Case{64 * kLineBytes, 64}, Case{64 * kLineBytes + 10, 64}, Case{64 * kLineBytes - 1, 63}}) {
    SCOPED_TRACE(testing::Message() << "a limit of " << c.limit << " bytes");
    testing_support::TestWorld tw;
    std::string text;
    for (int i = 0; i < 200; ++i) text += line(i);
    ASSERT_EQ(line(0).size(), std::size_t(kLineBytes));
    std::ofstream(tw.dataDir() / "analytics.jsonl", std::ios::binary) << text;
    tw->settings().Set("analytics.max_file_bytes", double(c.limit));
    EXPECT_EQ(AnalyticsClient::Of(tw.world()).pendingLines(), c.kept);
    auto lines = LinesOnDisk(tw.world(), tw.dataDir() / "analytics.jsonl");
    ASSERT_EQ(int(lines.size()), c.kept);
    EXPECT_EQ(lines.front()["name"], "e" + std::to_string(200 - c.kept));
    EXPECT_EQ(lines.back()["name"], "e199");
    EXPECT_TRUE(tw.log().Contains("keeping the newest lines"));
  }
}

class AnalyticsUploadTest : public ::testing::Test {
protected:
  LocalHttpServer server;
  testing_support::TestWorld tw;
  void SetUp() override {
    tw->settings().Set("analytics.upload_url", server.url("/collect"));
    tw->settings().Set("analytics.batch_size", 2);
    tw->settings().Set("analytics.upload_interval_s", 0.1);
  }
  std::filesystem::path file() { return tw.dataDir() / "analytics.jsonl"; }
};

TEST_F(AnalyticsUploadTest, AFullBatchIsPostedWithTheNextFrameAndTheRestWhenFlushed) {
  tw->settings().Set("analytics.upload_interval_s", 60);
  auto& analytics = AnalyticsClient::Of(tw.world());
  analytics.LogEvent("a");
  analytics.LogEvent("b");
  analytics.LogEvent("c");
  tw.StepFrames(1);  // the full batch goes out; it ends 0.05 s later
  EXPECT_EQ(analytics.pendingLines(), 3);
  tw.StepFrames(3);
  EXPECT_EQ(analytics.pendingLines(), 1);
  EXPECT_EQ(server.requestCount(), 1);
  tw.StepFrames(60);
  EXPECT_EQ(analytics.pendingLines(), 1);  // half a batch waits for the interval
  analytics.Flush();
  tw.StepFrames(4);
  EXPECT_EQ(analytics.pendingLines(), 0);
  auto posts = server.requests();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].target, "/collect");
  auto first = json::parse(posts[0].body.substr(0, posts[0].body.find('\n')));
  EXPECT_EQ(first["name"], "a");
  EXPECT_EQ(std::count(posts[0].body.begin(), posts[0].body.end(), '\n'), 2);
  EXPECT_EQ(std::count(posts[1].body.begin(), posts[1].body.end(), '\n'), 1);
  EXPECT_TRUE(LinesOnDisk(tw.world(), file()).empty());
  EXPECT_EQ(tw.TraceOf("http").size(), 2u);
}

TEST_F(AnalyticsUploadTest, AFailedUploadKeepsTheLinesUntilTheNextInterval) {
  server.SetMode(LocalHttpServer::Mode::ServerError);
  auto& analytics = AnalyticsClient::Of(tw.world());
  analytics.LogEvent("kept");
  tw.StepFrames(6 + 3);  // the interval (0.1 s), then the answer
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_EQ(analytics.pendingLines(), 1);
  ASSERT_EQ(LinesOnDisk(tw.world(), file()).size(), 1u);

  server.SetMode(LocalHttpServer::Mode::Ok);
  tw.StepFrames(6 + 3);
  EXPECT_EQ(analytics.pendingLines(), 0);
  auto posts = server.requests();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts.back().body, posts.front().body);  // the same line, sent again
  EXPECT_TRUE(LinesOnDisk(tw.world(), file()).empty());
}

TEST_F(AnalyticsUploadTest, LinesLeftByAnOfflineRunAreUploadedByTheNext) {
  server.SetMode(LocalHttpServer::Mode::Hang);
  AnalyticsClient::Of(tw.world()).LogEvent("offline");
  tw.StepFrames(6);
  ASSERT_TRUE(server.WaitForRequests(1));
  tw.Restart();  // the hanging upload is abandoned with its world
  SetUp();
  ASSERT_EQ(LinesOf(file()).size(), 1u);
  server.SetMode(LocalHttpServer::Mode::Ok);
  auto& analytics = AnalyticsClient::Of(tw.world());
  tw.StepFrames(6 + 3);
  EXPECT_EQ(analytics.pendingLines(), 0);
  EXPECT_EQ(json::parse(server.requests().back().body)["name"], "offline");
}

// A line torn by a full disk (or any line that is not a JSON object) is
// dropped with a warning when the file is read: never uploaded, and gone
// from the file.
TEST_F(AnalyticsUploadTest, ALineThatDoesNotParseIsNeverUploaded) {
  std::ofstream(file(), std::ios::binary) << R"({"kind": "event", "name": "first"})" "\n"
                                          << R"({"kind": "event", "na)" "\n"
                                          << "[1, 2]\n"
                                          << R"({"kind": "event", "name": "last"})" "\n"
                                          << R"({"kind": "event", "name": "torn at the e)";
  tw->settings().Set("analytics.batch_size", 10);
  auto& analytics = AnalyticsClient::Of(tw.world());
  EXPECT_EQ(analytics.pendingLines(), 2);
  EXPECT_TRUE(tw.log().Contains("3 lines of " + file().string() + " dropped, never to be uploaded"));
  auto kept = LinesOnDisk(tw.world(), file());
  ASSERT_EQ(kept.size(), 2u);
  analytics.Flush();
  ASSERT_TRUE(testing_support::StepUntil(tw.world(), [&] { return analytics.pendingLines() == 0; }));
  auto posts = server.requests();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, R"({"kind": "event", "name": "first"})" "\n" R"({"kind": "event", "name": "last"})" "\n");
}

}  // namespace

namespace {

// The number in an event name "e123".
long long EventNumber(const json& line) { return std::stoll(line["name"].get<std::string>().substr(1)); }

TEST(AnalyticsClient, AClientKilledAtRandomMomentsLeavesWholeConsecutiveLinesWithinTheLimit) {
  constexpr int kRounds = 100;
  constexpr std::size_t kLimit = 8192;  // small, so that the file is cut and rewritten often
  testing_support::TempDir dir;
  auto file = dir.path() / "analytics.jsonl";
  auto start = [&] {
    WorldConfig config;
    config.dataDir = dir.path();
    config.settings.Set("analytics.max_file_bytes", double(kLimit));
    return config;
  };
  std::mt19937 rng(20241224);
  std::uniform_int_distribution<int> delay(0, 5000);
  long long last = -1;
  for (int round = 0; round < kRounds; ++round) {
    std::string error;
    int status = testing_support::KillMidWrite(
        [&](const std::function<void()>& started) {
          // Carries on from the newest line on disk, as a relaunch would.
          World world(start());
          auto lines = LinesOf(file);
          long long k = lines.empty() ? 0 : EventNumber(lines.back()) + 1;
          auto& analytics = AnalyticsClient::Of(world);
          auto& writer = DurableWriter::Of(world);
          // Once a line is written the writer thread never rests: every call queues more.
          for (;; ++k) {
            std::string name = "e";  // in two steps: GCC 12 warns falsely on "e" + to_string here
            name += std::to_string(k);
            analytics.LogEvent(name);
            if (writer.jobsWritten() > 0) started();
          }
        },
        std::chrono::microseconds(delay(rng)), &error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<json> lines;
    ASSERT_NO_THROW(lines = LinesOf(file)) << "a torn line";
    ASSERT_FALSE(lines.empty()) << "the written lines are gone";
    EXPECT_LE(std::filesystem::file_size(file), kLimit);
    for (size_t i = 1; i < lines.size(); ++i)
      ASSERT_EQ(EventNumber(lines[i]), EventNumber(lines[i - 1]) + 1) << "a gap or a reordering";
    ASSERT_GE(EventNumber(lines.back()), last);
    last = EventNumber(lines.back());
  }
  EXPECT_GT(last, 0);
  {
    World relaunch(start());  // removes what the last killed rewrite left
    AnalyticsClient::Of(relaunch);
  }
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("analytics.jsonl.tmp")) << entry.path();
  RecordProperty("last_event", std::to_string(last));
}

}  // namespace
