// The writer thread: jobs land in order, a replacement supersedes what waits
// before it, a full queue drops the oldest whole lines, and nothing queued is
// lost when the writer goes; a FIFO never holds it, and an append that fails
// part-way leaves the file as it was. A failing job whose warning waits in a
// log listener holds the writer busy where a test needs jobs to pile up.
#include "engine/net/DurableWriter.h"

#include "engine/base/Log.h"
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
#include <condition_variable>
#include <fstream>
#include <mutex>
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
    bool ok = engine::AppendToFile(file, "{\"name\": \"" + std::string(100, 'x') + "\"}\n", &error);
    ::_exit(ok ? 1 : error.find("left as it was") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the append succeeded; 2: no word of the file's state";
  EXPECT_EQ(ReadWholeFile(file), before);
}

}  // namespace
