// The pondra program's front door, run as a user runs it: options refused
// with a clear message and status 2, a missing window ended at once, a
// missing configuration and a bad preference file each said once.
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

// Starts the real program as a child process and judges it by its exit status, its stderr and the
// files it leaves behind. RunProgram does the work for the tests: it edits a copy of the
// environment, spawns the child, waits for it and reads stderr back from a file. Each test makes
// its own temporary folder, which holds that file and is usually the data directory as well. The
// refused command lines form a table run through one parameterized test, while the other tests
// each set up one situation of their own.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// The program beside the test programs' folder: build/pondra for build/tests/test_app.
const std::string& Program() {
  // Two parent_path() calls take off the file name and its folder: build/tests/test_app becomes
  // build/tests, then build, and "pondra" is added to that.
  static const std::string path = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "pondra").string();
  // The static string lives until the process ends, so the c_str() pointers taken from it below
  // stay valid.
  return path;
}

struct Outcome {
  int status = -1;  // exit status; -1 when killed by a signal
  std::string err;  // what it wrote to stderr
};

// Runs the program with args; env lists NAME=VALUE to set, or NAME alone to unset.
// A run still going after `giveUpAfter` (when given) is killed: status -1.
Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
                   std::chrono::seconds giveUpAfter = std::chrono::seconds(0)) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (auto& change : env) {
    std::string name = change.substr(0, change.find('='));
    // The "=" is part of the comparison, so a change to DISPLAY leaves a variable such as
    // DISPLAY_2 alone. Removing the old entry before adding the new one keeps a name from
    // appearing twice.
    std::erase_if(environment, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  // Both arrays hold bare pointers into strings owned elsewhere, so environment and argsCopy must
  // not change or go away before the spawn. Each array has to end with a null pointer.
  std::vector<char*> envp, argv{const_cast<char*>(Program().c_str())};
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // argv wants char*, which the const args cannot give, so the pointers are taken from a copy.
  std::vector<std::string> argsCopy = args;
  for (auto& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  fs::path errFile = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdout is thrown away and stderr goes to a file. With no pipe to empty, the child cannot block
  // on a full one while this process only waits.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Outcome out;
  int rc = posix_spawn(&pid, Program().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns the defaults, status -1 and empty err, and there is no child to wait
  // for.
  if (rc != 0) return out;
  int status = 0;
  const auto giveUpAt = std::chrono::steady_clock::now() + giveUpAfter;
  // With a limit, the child is polled every 50 ms; waitpid with WNOHANG gives 0 while it is still
  // running. The call that ends the loop has also collected the child and filled in status.
  // Without a limit the count() test fails first and waitpid is not called here.
  while (giveUpAfter.count() > 0 && waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUpAt) {
      kill(pid, SIGKILL);
      // The killed child still has to be collected, and its status then shows a signal, which
      // becomes -1 below.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Only for runs without a limit; in the other case the child has been collected already and a
  // second wait would find nothing.
  if (giveUpAfter.count() == 0) waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  out.err = ss.str();
  return out;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One command line that must be refused: name becomes part of the test's name, and message is a
// piece of text that stderr has to contain.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, EndWithStatusTwoAndSayWhy) {
  testing_support::TempDir dir;
  // Every case gets the FIFO, though only ScriptIsAFifo names it. An ordinary open for reading
  // blocks while a FIFO has no writer, and the run below has no time limit, so a program that
  // opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  auto args = GetParam().args;
  // "DIR" stands for the temporary folder, which is not known when the table is built: "DIR/a.png"
  // becomes the folder's path plus "/a.png", and "DIR" alone becomes the folder.
  for (auto& a : args)
    if (a.rfind("DIR", 0) == 0) a = dir.path().string() + a.substr(3);
  auto out = RunProgram(args, {}, dir.path());
  EXPECT_EQ(out.status, 2);
  EXPECT_THAT(out.err, testing::HasSubstr(GetParam().message));
  EXPECT_THAT(out.err, testing::HasSubstr("pondra: "));
}

// The function at the end makes the test names, so each name must be unique and hold only
// characters GoogleTest accepts. In SeedBeyond64Bits the value is 2^64, one more than the largest
// unsigned 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        RefusedCase{"NegativeSeconds", {"--headless", "--seconds", "-1"}, "must be a number of seconds"},
        RefusedCase{"NaNSeconds", {"--headless", "--seconds", "nan"}, "must be a number of seconds"},
        RefusedCase{"InfiniteSeconds", {"--headless", "--seconds", "inf"}, "must be a number of seconds"},
        RefusedCase{"SecondsBeyondAYear", {"--headless", "--seconds", "1e10"}, "must be a number of seconds"},
        RefusedCase{"NegativeAt", {"--headless", "--screenshot", "DIR/a.png", "--at", "-2"}, "must be a number"},
        RefusedCase{"AtWithoutScreenshot", {"--headless", "--at", "2"}, "--at S needs --screenshot FILE"},
        RefusedCase{"ScreenshotWithoutAt", {"--headless", "--screenshot", "DIR/a.png"}, "--screenshot FILE needs --at S"},
        RefusedCase{"AtAfterTheEnd", {"--headless", "--seconds", "2", "--screenshot", "DIR/a.png", "--at", "5"},
                    "comes after the end of the run"},
        RefusedCase{"EmptyDataDir", {"--headless", "--data-dir", ""}, "--data-dir needs a folder"},
        RefusedCase{"ScriptIsADirectory", {"--headless", "--script", "DIR"}, "is a directory, not a script file"},
        RefusedCase{"ScriptIsMissing", {"--headless", "--script", "DIR/none.txt"}, "cannot read script"},
        RefusedCase{"ScriptIsAFifo", {"--headless", "--script", "DIR/fifo"}, "(not a regular file)"},
        RefusedCase{"NegativeSeed", {"--headless", "--seed", "-1"}, "--seed wants a whole number"},
        RefusedCase{"SeedBeyond64Bits", {"--headless", "--seed", "18446744073709551616"}, "--seed wants a whole number"},
        RefusedCase{"SetWithoutValue", {"--headless", "--set", "analytics.batch_size"}, "--set wants KEY=VALUE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, WithoutADisplayAWindowedRunEndsAtOnceAndNamesHeadless) {
  testing_support::TempDir dir;
  // The first three names have no "=", so they are unset and the child sees no display or chosen
  // video driver, whatever the machine running the test has.
  auto out = RunProgram({"--data-dir", dir.path().string()},
                        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}, dir.path());
  EXPECT_NE(out.status, 0);
  // -1 would mean a signal ended the run; the program has to exit by itself with an error status.
  EXPECT_NE(out.status, -1);
  EXPECT_THAT(out.err, testing::HasSubstr("use --headless to run without a window"));
}

TEST(Program, AScreenshotThatNeverCameIsAFailureNotASilentSuccess) {
  testing_support::TempDir dir;
  // The script quits at about 0.5 s, well before the picture due at 3 s.
  std::ofstream(dir.path() / "quit.txt") << "wait 0.5\nquit\n";
  auto out = RunProgram({"--headless", "--script", (dir.path() / "quit.txt").string(), "--data-dir", dir.path().string(),
                         "--screenshot", (dir.path() / "late.png").string(), "--at", "3"},
                        {}, dir.path());
  EXPECT_EQ(out.status, 1);
  EXPECT_THAT(out.err, testing::HasSubstr("before --at; no screenshot written"));
  EXPECT_FALSE(fs::exists(dir.path() / "late.png"));
}

// Each case takes a picture at 1.5 s and differs in what else asks for time. With nothing more, or
// only the player, the run ends there; --seconds 3 carries it to 3 s and a script waiting 2.5 s
// carries it to 2.5 s.
TEST(Program, AHeadlessRunEndsAfterItsPictureUnlessSomethingElseAsksItToGoOn) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* script;  // empty: none
    double endsAt;       // game seconds of the last frame
  };
  for (const Case& c : {Case{"Autoplay", {"--autoplay"}, "", 1.5}, Case{"Alone", {}, "", 1.5},
                        Case{"UntilTheSeconds", {"--autoplay", "--seconds", "3"}, "", 3},
                        Case{"UntilTheScriptHasPlayed", {"--autoplay"}, "wait 2.5\n", 2.5}}) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    std::vector<std::string> args = {"--headless", "--data-dir", dir.path().string(), "--trace",
                                     (dir.path() / "trace.jsonl").string(), "--screenshot",
                                     (dir.path() / "at.png").string(), "--at", "1.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Tests the first character, which is the terminating NUL when the case has no script.
    if (*c.script) {
      std::ofstream(dir.path() / "script.txt") << c.script;
      args.insert(args.end(), {"--script", (dir.path() / "script.txt").string()});
    }
    // Minutes of wall-clock time: the run itself takes a fraction of a second.
    auto out = RunProgram(args, {}, dir.path(), std::chrono::seconds(300));
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(fs::exists(dir.path() / "at.png"));
    std::ifstream trace(dir.path() / "trace.jsonl");
    // Stays -1 when the trace has no "quit" line, which then fails the comparison below.
    double quitAt = -1;
    for (std::string line; std::getline(trace, line);)
      if (auto l = nlohmann::json::parse(line); l.value("ev", "") == "quit") quitAt = l["t"];
    // The tolerance is one and a half frames, 0.025 s.
    EXPECT_NEAR(quitAt, c.endsAt, 1.5 / 60);
  }
}

TEST(Program, AMissingConfigurationIsSaidOnceAndTheGameStillRuns) {
  testing_support::TempDir dir;
  auto out = RunProgram({"--headless", "--seconds", "0.5", "--data-dir", dir.path().string()},
                        {"PONDRA_CONFIG_DIR=" + (dir.path() / "no-config").string()}, dir.path());
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(Occurrences(out.err, "no config/settings.json found"), 1) << out.err;
}

TEST(Program, ABadPreferenceFileIsReportedOnce) {
  testing_support::TempDir dir;
  // An opening brace followed by a bare word is not valid JSON, so the file exists but cannot be
  // parsed.
  std::ofstream(dir.path() / "prefs.json") << "{ torn";
  auto out = RunProgram({"--headless", "--seconds", "0.5", "--data-dir", dir.path().string()}, {}, dir.path());
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(Occurrences(out.err, "cannot be used"), 1) << out.err;
}

TEST(Program, OutOfRangeSettingsAreReportedAndTheDefaultsKept) {
  testing_support::TempDir dir;
  // One value is too large and the other is negative where a whole number is wanted. Both are
  // reported in the same run, which still ends with status 0, so neither stops the program nor
  // hides the other.
  auto out = RunProgram({"--headless", "--seconds", "0.5", "--data-dir", dir.path().string(), "--set",
                         "analytics.upload_interval_s=1e10", "--set", "prefs.max_keys=-5"},
                        {}, dir.path());
  EXPECT_EQ(out.status, 0);
  EXPECT_THAT(out.err, testing::HasSubstr("analytics.upload_interval_s = 10000000000.0 is not a number from"));
  EXPECT_THAT(out.err, testing::HasSubstr("prefs.max_keys = -5 is not a whole number from"));
}

}  // namespace
