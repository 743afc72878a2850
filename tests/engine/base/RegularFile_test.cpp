// The one reader of outside files: what stands in a file's place decides,
// never blocks, and no more than the limit is read; the writer's open is
// as careful.
#include "engine/base/RegularFile.h"

#include "tests/engine/base/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace engine {
namespace {
namespace fs = std::filesystem;

// Tries the file readers and the writer's open on awkward paths and on ordinary files. Each
// kHostile entry builds one thing at a given path and names the status and reason expected for it;
// the loops build it in a fresh temporary directory, call the function under test and compare. The
// tests filter this shared table by status: partial reads skip the oversized file, and the writer
// is tried on the Unreadable entries.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// What can stand where the game expects one of its files.
struct Hostile {
  const char* what;
  // Receives a path that does not exist yet, inside a directory that does.
  std::function<void(const fs::path&)> make;
  FileStatus status;
  const char* problem;  // part of the reason given
};

// The oversized file has 101 bytes, one more than the limit of 100 the whole-file test passes, and
// the two numbers must change together. A link without a target counts as Missing, not Unreadable.
// An empty problem matches any text, so no reason is checked there.
const Hostile kHostile[] = {
    {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, FileStatus::Unreadable,
     "a FIFO, not a regular file"},
    {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, FileStatus::Unreadable,
     "a character device, not a regular file"},
    {"a directory", [](const fs::path& f) { fs::create_directory(f); }, FileStatus::Unreadable,
     "a directory, not a regular file"},
    {"a file over the limit", [](const fs::path& f) { WriteText(f, std::string(101, 'x')); }, FileStatus::TooLarge,
     "larger than the limit of 100 bytes (101 bytes)"},
    {"a dangling link", [](const fs::path& f) { fs::create_symlink("nowhere", f); }, FileStatus::Missing, ""},
    {"nothing", [](const fs::path&) {}, FileStatus::Missing, ""},
};

TEST(RegularFile, AnythingButARegularFileWithinTheLimitIsRefusedAtOnce) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::path file = dir / "data";
    c.make(file);
    FileContents read = ReadRegularFile(file, 100);
    EXPECT_EQ(read.status, c.status);
    EXPECT_THAT(read.problem, testing::HasSubstr(c.problem));
    EXPECT_TRUE(read.bytes.empty());
  }
}

TEST(RegularFile, AFileAtTheLimitOrALinkToOneIsReadWhole) {
  test::TempDir dir;
  // Exactly 100 bytes still fit, so the limit is inclusive; compare the 101 bytes refused above.
  WriteText(dir / "data", std::string(100, 'x'));
  fs::create_symlink(dir / "data", dir / "link");
  for (const char* name : {"data", "link"}) {
    FileContents read = ReadRegularFile(dir / name, 100);
    ASSERT_TRUE(read.ok()) << name << ": " << read.problem;
    EXPECT_EQ(read.bytes, std::string(100, 'x'));
    EXPECT_EQ(read.size, 100u);
  }
}

TEST(RegularFile, TheTailOrHeadOfALargeFileIsItsLastOrFirstBytesAndNothingMore) {
  test::TempDir dir;
  std::string text;
  // The text is 3890 bytes long. Its last 10 are "7\n998\n999\n", so the tail may start in the
  // middle of a line.
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + "\n";
  WriteText(dir / "log", text);
  FileContents tail = ReadRegularFileTail(dir / "log", 10);
  ASSERT_TRUE(tail.ok());
  EXPECT_EQ(tail.bytes, text.substr(text.size() - 10));
  // size reports the whole file even though bytes holds just the requested part.
  EXPECT_EQ(tail.size, text.size());
  FileContents head = ReadRegularFileHead(dir / "log", 10);
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head.bytes, text.substr(0, 10));
  EXPECT_EQ(head.size, text.size());
  // Asking for more than the file holds gives all of it and is no error.
  EXPECT_EQ(ReadRegularFileTail(dir / "log", text.size() + 1).bytes, text);
  EXPECT_EQ(ReadRegularFileHead(dir / "log", text.size() + 1).bytes, text);
  for (const auto& c : kHostile) {
    if (c.status == FileStatus::TooLarge) continue;  // a part is never too large
    SCOPED_TRACE(c.what);
    test::TempDir other;
    c.make(other / "log");
    EXPECT_EQ(ReadRegularFileTail(other / "log", 100).status, c.status);
    EXPECT_EQ(ReadRegularFileHead(other / "log", 100).status, c.status);
  }
}

TEST(RegularFile, AWriterOpensOnlyARegularFileAndNeverWaitsForAReader) {
  for (const auto& c : kHostile) {
    if (c.status != FileStatus::Unreadable) continue;
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::path file = dir / "out";
    c.make(file);
    std::string problem;
    // A plain write-only open of a FIFO waits until a reader appears, so without the refusal this
    // call would hang the test.
    EXPECT_EQ(OpenRegularFileForWriting(file, O_WRONLY | O_CREAT | O_APPEND, &problem), -1);
    EXPECT_THAT(problem, testing::HasSubstr(c.problem));
  }
  // A FIFO that a reader holds open would take the bytes: refused all the same.
  test::TempDir dir;
  fs::path fifo = dir / "out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening the read end without blocking succeeds at once with no writer present. With a reader
  // there, a non-blocking open for writing would succeed too, so the refusal has to come from the
  // file's type and not from a failed open.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string problem;
  EXPECT_EQ(OpenRegularFileForWriting(fifo, O_WRONLY | O_APPEND, &problem), -1);
  EXPECT_THAT(problem, testing::HasSubstr("a FIFO"));
  ::close(reader);

  fs::path made = dir / "made";
  int fd = OpenRegularFileForWriting(made, O_WRONLY | O_CREAT | O_EXCL, &problem);
  ASSERT_GE(fd, 0) << problem;
  // The descriptor handed back must be in blocking mode, so callers can write to it in the
  // ordinary way.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file(made));
}

}  // namespace
}  // namespace engine
