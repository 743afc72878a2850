// Every reader of a file from outside (the data folder, the settings, a
// file:// address) against what a hostile or broken machine puts in the
// file's place: each returns at once, reads nothing of it, keeps its
// defaults and says which file and why. A reader that blocked would hang
// the test; one that read /dev/zero would run out of memory; one that
// turned a deeply nested value into text would overflow its stack.
#include "engine/base/Settings.h"
#include "engine/net/DurableWriter.h"
#include "engine/sdk/AnalyticsClient.h"
#include "engine/sdk/JavaBridge.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace {
using namespace engine;
namespace fs = std::filesystem;
using testing_support::TestWorld;

constexpr int kDeep = 100000;  // levels: far past the limit, far below the size caps

std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// What a reader did with the file.
struct Outcome {
  bool keptDefaults;  // nothing of the file was taken
  std::string said;   // its log lines and errors
};

std::string Said(TestWorld& tw, std::string more = {}) {
  for (auto& line : tw.log().lines()) more += line.text + "\n";
  return more;
}

struct Reader {
  const char* file;
  // A record the reader would take, with a member nested kDeep levels (or
  // nothing when the file is not JSON).
  std::function<std::string()> deep;
  std::function<Outcome(TestWorld&, const fs::path&)> run;
};

const Reader kReaders[] = {
    {"prefs.json", [] { return R"({"ints": {"k": 1}, "x": )" + Nested(kDeep) + "}"; },
     [](TestWorld& tw, const fs::path&) {
       tw.Restart();
       return Outcome{!tw->prefs().HasKey("k"), Said(tw)};
     }},
    {"remote_config.json",
     [] { return R"({"activated": {"k": "v"}, "x": )" + Nested(kDeep) + "}"; },
     [](TestWorld& tw, const fs::path&) {
       auto& config = RemoteConfigClient::Of(tw.world());
       return Outcome{!config.GetString("k"), Said(tw)};
     }},
    {"analytics.jsonl",
     [] { return R"({"kind": "event", "name": "k", "params": {"x": )" + Nested(kDeep) + "}}\n"; },
     [](TestWorld& tw, const fs::path&) {
       auto& analytics = AnalyticsClient::Of(tw.world());
       bool kept = analytics.pendingLines() == 0;
       analytics.LogEvent("after");  // the writer neither blocks on the file nor feeds it
       DurableWriter::Of(tw.world()).Flush();
       return Outcome{kept, Said(tw)};
     }},
    {"access_log_user_id", nullptr,
     [](TestWorld& tw, const fs::path&) {
       std::string id = JavaBridge::Of(tw.world()).UserId();
       return Outcome{id.size() == 36, Said(tw)};
     }},
    {"settings.json", [] { return R"({"k": 1, "x": )" + Nested(kDeep) + "}"; },
     [](TestWorld&, const fs::path& file) {
       std::string error;
       auto settings = Settings::Load(file, &error);
       return Outcome{!settings, error};
     }},
    {"served.json (file://)", [] { return R"({"k": "v", "x": )" + Nested(kDeep) + "}"; },
     [](TestWorld& tw, const fs::path& file) {
       tw->settings().Set("remote_config.url", "file://" + file.string());
       auto& config = RemoteConfigClient::Of(tw.world());
       auto fetch = config.FetchAsync(std::chrono::milliseconds(0));
       EXPECT_TRUE(testing_support::StepUntil(tw.world(), [&] { return fetch->IsEnded(); }));
       config.ActivateAsync();
       return Outcome{!config.GetString("k"), Said(tw, fetch->error())};
     }},
};

struct Kind {
  const char* what;
  std::function<void(const Reader&, const fs::path&)> make;
  const char* why;  // in what the reader says
};

const Kind kKinds[] = {
    {"a FIFO", [](const Reader&, const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "a FIFO"},
    {"a link to /dev/zero", [](const Reader&, const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     "a character device"},
    {"a directory", [](const Reader&, const fs::path& f) { fs::create_directory(f); }, "a directory"},
    {"2 MiB", [](const Reader&, const fs::path& f) { WriteText(f, std::string(2 << 20, 'a')); }, "over|larger than"},
    {"nested 100,000 deep", [](const Reader& r, const fs::path& f) { WriteText(f, r.deep()); },
     "nested deeper than the limit of 64 levels"},
};

TEST(HostileFiles, EveryReaderRefusesWhatIsNotItsFileAndKeepsItsDefaults) {
  for (const auto& reader : kReaders)
    for (const auto& kind : kKinds) {
      if (!reader.deep && std::string(kind.why).starts_with("nested")) continue;
      SCOPED_TRACE(std::string(reader.file) + " as " + kind.what);
      testing_support::TestWorldOptions options;
      options.settings.Set("prefs.max_file_bytes", 1 << 20);
      TestWorld tw(options);
      fs::path file = tw.dataDir() / std::string(reader.file).substr(0, std::string(reader.file).find(' '));
      kind.make(reader, file);
      Outcome outcome = reader.run(tw, file);
      EXPECT_TRUE(outcome.keptDefaults);
      EXPECT_THAT(outcome.said, testing::HasSubstr(file.string()));
      EXPECT_THAT(outcome.said, testing::ContainsRegex(kind.why));
    }
}

}  // namespace
