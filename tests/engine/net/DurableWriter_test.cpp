// The writer thread: jobs land in order, a replacement supersedes what waits
// before it, a full queue drops the oldest whole lines, and nothing queued is
// lost when the writer goes. A FIFO holds the writer busy where a test needs
// jobs to pile up.
#include "engine/net/DurableWriter.h"

#include "engine/net/DataFile.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {
using engine::DurableWriter;
using engine::ReadWholeFile;

class DurableWriterTest : public testing::Test {
protected:
  // Gives the writer a job that blocks until Release() opens the FIFO.
  void HoldTheWriter(DurableWriter& writer) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writer.Append(fifo, "held\n");
  }
  void Release() {
    int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }

  testing_support::LogCapture log;  // a FIFO cannot be synced: its warning stays here
  testing_support::TempDir dir;
  std::filesystem::path file = dir.path() / "lines.jsonl";
  std::filesystem::path fifo = dir.path() / "hold";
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
  std::thread release([this] { Release(); });
  writer.Flush();
  release.join();
  EXPECT_EQ(ReadWholeFile(file), "second\n");
  EXPECT_EQ(writer.jobsWritten(), 2);  // the held append and the last replacement
}

TEST_F(DurableWriterTest, AFullQueueDropsTheOldestWholeLines) {
  DurableWriter writer(12);
  HoldTheWriter(writer);
  for (const char* line : {"line 1\n", "line 2\n", "line 3\n", "line 4\n"}) writer.Append(file, line);
  std::thread release([this] { Release(); });
  writer.Flush();
  release.join();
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

}  // namespace
