// Headless runs of the program are reproducible: the same command, seed and
// input give the same trace line for line (apart from the real-time field
// "rt"), with the network included, even when the server answers late.
#include "engine/net/DataFile.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::LocalHttpServer;

struct ProgramRun {
  int exitCode = -1;
  std::vector<json> trace;  // without "rt"
};

// One shell word: the text in single quotes, each quote in it closed and escaped.
std::string Quoted(const std::string& text) {
  std::string out(1, '\'');
  for (char c : text) {
    if (c == '\'') out.append("'\\''");
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// Runs the program with `args`, its own data directory and trace below `dir`.
ProgramRun RunPondra(std::vector<std::string> args, const fs::path& dir) {
  fs::create_directories(dir);
  args.insert(args.end(), {"--data-dir", (dir / "data").string(), "--trace", (dir / "trace.jsonl").string()});
  std::string command = Quoted((fs::path(PONDRA_BUILD_DIR) / "pondra").string());
  for (auto& a : args) command.append(" ").append(Quoted(a));
  command.append(" >").append(Quoted((dir / "output.txt").string())).append(" 2>&1");
  ProgramRun run;
  run.exitCode = std::system(command.c_str());
  auto text = engine::ReadWholeFile(dir / "trace.jsonl");
  if (!text) return run;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    json line = json::parse(text->substr(start, end - start));
    line.erase("rt");
    run.trace.push_back(std::move(line));
    start = end == std::string::npos ? text->size() : end + 1;
  }
  return run;
}

// The first line of a kind whose fields hold `match` (a log text by prefix).
int IndexOf(const std::vector<json>& trace, const std::string& kind, const std::string& textPrefix, int from = 0) {
  for (int i = from; i < int(trace.size()); ++i) {
    const json& l = trace[i];
    if (l["ev"] != kind) continue;
    if (kind == "log" && l["text"].get<std::string>().rfind(textPrefix, 0) != 0) continue;
    if (kind == "http" && l["url"].get<std::string>().find(textPrefix) == std::string::npos) continue;
    return i;
  }
  return -1;
}

class DeterminismTest : public testing::Test {
protected:
  void SetUp() override {
    auto shipped = engine::ReadWholeFile(fs::path(PONDRA_SOURCE_DIR) / "config/remote_config.json");
    ASSERT_TRUE(shipped);
    server.SetBody(*shipped);
  }
  // Every service of the game talks to the local server.
  std::vector<std::string> Command(std::vector<std::string> args) {
    for (std::string set : {"remote_config.url=" + server.url("/remote_config.json"),
                            "access_log.base_url=" + server.base(),
                            "analytics.upload_url=" + server.url("/collect"), std::string("analytics.upload_interval_s=5")})
      args.insert(args.end(), {"--set", set});
    return args;
  }

  LocalHttpServer server;
  testing_support::TempDir dir;
};

TEST_F(DeterminismTest, TwoAutoplayRunsWithOneSeedAgainstALateServerTraceTheSameLines) {
  server.SetDelay(std::chrono::milliseconds(150));  // every answer comes well after its simulated latency
  auto command = Command({"--headless", "--autoplay", "--seconds", "40", "--seed", "42", "--test-mode"});
  ProgramRun first = RunPondra(command, dir.path() / "first");
  ProgramRun second = RunPondra(command, dir.path() / "second");
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(second.exitCode, 0);
  // The runs reached the network: the fetch, the access log and analytics uploads.
  EXPECT_GE(IndexOf(first.trace, "http", "/remote_config.json"), 0);
  EXPECT_GE(IndexOf(first.trace, "http", "/apps_settings/and/ad/"), 0);
  EXPECT_GE(IndexOf(first.trace, "http", "/collect"), 0);
  EXPECT_GE(IndexOf(first.trace, "scene", ""), 0);
  ASSERT_EQ(first.trace.size(), second.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i)
    if (first.trace[i] != second.trace[i]) {
      ADD_FAILURE() << "the traces part at line " << i + 1 << ":\n  " << first.trace[i].dump() << "\n  "
                    << second.trace[i].dump();
      break;
    }
}

TEST_F(DeterminismTest, FourSecondsOfTitleSeeTheFetchEndTheDumpAndTheRefit) {
  ProgramRun run = RunPondra(Command({"--headless", "--start-scene", "Title", "--seconds", "4", "--test-mode"}),
                      dir.path() / "title");
  ASSERT_EQ(run.exitCode, 0);
  int fetched = IndexOf(run.trace, "http", "/remote_config.json");
  int ended = IndexOf(run.trace, "log", "FirebaseRemoteConfig: Fetch completed successfully!");
  int dump = IndexOf(run.trace, "log", "FirebaseRemoteConfigVariables...\nBanner_on: True");
  ASSERT_GE(fetched, 0);
  ASSERT_GT(ended, fetched);
  ASSERT_GT(dump, ended);
  int refit = IndexOf(run.trace, "log", "■ FitSize Info", dump);
  ASSERT_GT(refit, dump) << "the fetch's end callback refits the screen";
  // The end callback is posted by the fetch's continuation: the next frame.
  EXPECT_EQ(run.trace[refit]["f"], run.trace[dump]["f"].get<int>() + 1);
  EXPECT_LT(run.trace[refit]["t"].get<double>(), 1.0);
}

TEST_F(DeterminismTest, TheSeedMakesTheFirstLaunchUserIdAndWithoutOneItIsNewEachTime) {
  auto userIdUrl = [&](std::vector<std::string> extra, const std::string& name) {
    std::vector<std::string> args = {"--headless", "--start-scene", "Title", "--seconds", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgramRun run = RunPondra(Command(args), dir.path() / name);
    int sent = IndexOf(run.trace, "http", "/apps_settings/and/ad/");
    return sent < 0 ? std::string() : run.trace[sent]["url"].get<std::string>();
  };
  std::string seeded = userIdUrl({"--seed", "9"}, "seeded1");
  ASSERT_FALSE(seeded.empty());
  EXPECT_EQ(userIdUrl({"--seed", "9"}, "seeded2"), seeded);
  EXPECT_NE(userIdUrl({"--seed", "10"}, "otherSeed"), seeded);
  EXPECT_NE(userIdUrl({}, "unseeded1"), userIdUrl({}, "unseeded2"));
}

}  // namespace
