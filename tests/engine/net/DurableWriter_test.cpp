// The writer thread: jobs land in order, a replacement supersedes what waits
// before it, a full queue drops the oldest whole lines, and nothing queued is
// lost when the writer goes; a FIFO never holds it, and an append that fails
// part-way leaves the file as it was. A failing job whose warning waits in a
// log listener holds the writer busy where a test needs jobs to pile up.
// Preference saves handed to the writer leave the old or the new file whole
// when the process is killed at any moment.
#include "engine/net/DurableWriter.h"

#include "engine/base/Log.h"
#include "engine/base/Prefs.h"
#include "engine/net/DataFile.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {
using engine::DurableWriter;
using engine::ReadWholeFile;

class DurableWriterTest : public testing::Test {
protected:
  ~DurableWriterTest() override {
    Release();
    if (listener_) engine::Log::RemoveListener(listener_);
  }
  // Gives the writer a job that fails (its folder is a file); the writer's
  // warning about it waits in the log until Release().
  void HoldTheWriter(DurableWriter& writer) {
    std::ofstream(dir.path() / "not-a-folder") << "x";
    listener_ = engine::Log::AddListener([this](engine::LogLevel, std::string_view text, bool) {
      if (text.find("held") == std::string_view::npos) return;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
    });
    writer.Append(dir.path() / "not-a-folder" / "held", "held\n");
  }
  void Release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

  testing_support::LogCapture log;  // the held job's warning stays here
  testing_support::TempDir dir;
  std::filesystem::path file = dir.path() / "lines.jsonl";

private:
  int listener_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

TEST_F(DurableWriterTest, AppendsAndReplacementsLandInTheOrderGiven) {
  DurableWriter writer;
  writer.Append(file, "a\n");
  writer.Flush();
  writer.Replace(file, "x\n");
  writer.Append(file, "b\n");
  writer.Flush();
  EXPECT_EQ(ReadWholeFile(file), "x\nb\n");
}

TEST_F(DurableWriterTest, AReplacementDropsTheJobsForItsFileThatStillWait) {
  DurableWriter writer;
  HoldTheWriter(writer);
  writer.Append(file, "old 1\n");
  writer.Replace(file, "first\n");
  writer.Append(file, "old 2\n");
  writer.Replace(file, "second\n");
  Release();
  writer.Flush();
  EXPECT_EQ(ReadWholeFile(file), "second\n");
  EXPECT_EQ(writer.jobsWritten(), 2);  // the held append and the last replacement
}

TEST_F(DurableWriterTest, AFullQueueDropsTheOldestWholeLines) {
  DurableWriter writer(12);
  HoldTheWriter(writer);
  for (const char* line : {"line 1\n", "line 2\n", "line 3\n", "line 4\n"}) writer.Append(file, line);
  Release();
  writer.Flush();
  EXPECT_EQ(ReadWholeFile(file), "line 4\n");
  EXPECT_EQ(writer.bytesDropped(), 21);
}

TEST_F(DurableWriterTest, DestroyingTheWriterFinishesEveryQueuedJob) {
  {
    DurableWriter writer;
    for (int i = 0; i < 100; ++i) writer.Append(file, std::to_string(i) + "\n");
  }
  auto text = ReadWholeFile(file);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 100);
  EXPECT_TRUE(text->ends_with("99\n"));
}

TEST_F(DurableWriterTest, PreferenceSavesReachTheDiskFromTheWriterThread) {
  std::filesystem::path prefsFile = dir.path() / "prefs.json";
  engine::PrefStore prefs(prefsFile);
  {
    DurableWriter writer;
    writer.TakeSavesOf(prefs);
    prefs.SetInt("plays", 3);
    EXPECT_TRUE(prefs.Save());
    writer.Flush();
    EXPECT_EQ(engine::PrefStore(prefsFile).GetInt("plays"), 3);
    EXPECT_EQ(writer.jobsWritten(), 1);
  }
  // The writer gone, saves are written on the caller's thread again.
  prefs.SetInt("plays", 4);
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(engine::PrefStore(prefsFile).GetInt("plays"), 4);
}

// The writer process saves ever-growing states through its writer thread,
// one save waiting behind the one being written, until it is killed.
TEST_F(DurableWriterTest, PreferenceSavesKilledAtRandomMomentsLeaveAWholeFile) {
  constexpr int kRounds = 100;
  std::filesystem::path prefsFile = dir.path() / "prefs.json";
  std::mt19937 rng(20250301);
  std::uniform_int_distribution<int> delay(0, 3000);
  int lastCount = 0;
  for (int round = 0; round < kRounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      engine::PrefStore store(prefsFile);
      DurableWriter writer;
      writer.TakeSavesOf(store);
      int k = store.GetInt("count");
      for (long long saves = 1;; ++saves) {
        ++k;
        store.SetInt("count", k);
        store.SetInt("check", k * 7);
        store.SetString("pad", std::string(size_t(k % 4000), char('a' + k % 26)));
        store.Save();
        if (saves == 1) {
          writer.Flush();  // one save on disk, the next ones under way
          if (::write(ready[1], "r", 1) != 1) ::_exit(3);
        }
        while (writer.jobsWritten() < saves - 1) std::this_thread::yield();
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer process died before its first save";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    SCOPED_TRACE(testing::Message() << "round " << round);
    engine::PrefStore reader(prefsFile);
    ASSERT_TRUE(reader.Load()) << "torn or missing file";
    int count = reader.GetInt("count");
    ASSERT_GT(count, lastCount);
    EXPECT_EQ(reader.GetInt("check"), count * 7);
    EXPECT_EQ(reader.GetString("pad"), std::string(size_t(count % 4000), char('a' + count % 26)));
    lastCount = count;
  }
  // Each store's load removed what the killed writers left of their temporaries.
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("prefs.json.tmp")) << entry.path();
  EXPECT_TRUE(log.lines().empty());
}

// A FIFO in a file's place, read by someone or not, never takes the
// writer's bytes nor holds it: the job fails with a warning and the next
// one runs.
TEST_F(DurableWriterTest, AFifoInAFilesPlaceIsRefusedAndTheWriterGoesOn) {
  auto fifo = dir.path() / "analytics.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  DurableWriter writer;
  writer.Append(fifo, "refused\n");
  writer.Append(file, "written\n");
  writer.Flush();
  EXPECT_EQ(ReadWholeFile(file), "written\n");
  EXPECT_TRUE(log.Contains("a FIFO, not a regular file"));
  char buffer[16];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);  // nothing went into the FIFO
  ::close(reader);
}

// A full disk, played by the file size limit of a child process: the append
// that does not fit fails, and the bytes of it that did fit are cut off
// again, so no torn line stays behind.
TEST_F(DurableWriterTest, AnAppendThatFailsPartWayLeavesTheFileAsItWas) {
  const std::string before = "{\"name\": \"whole\"}\n";
  std::ofstream(file, std::ios::binary) << before;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit{before.size() + 10, before.size() + 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    std::string error;
    std::string line = "{\"name\": \"";
    line.append(100, 'x').append("\"}\n");
    bool ok = engine::AppendToFile(file, line, &error);
    ::_exit(ok ? 1 : error.find("left as it was") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the append succeeded; 2: no word of the file's state";
  EXPECT_EQ(ReadWholeFile(file), before);
}

}  // namespace
