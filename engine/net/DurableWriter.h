// Durable writes of the services' files (the analytics lines, the remote
// configuration cache) on a thread of their own, so that the main thread
// never waits for a disk sync. Jobs run in the order given: a replacement
// goes through a temporary file, a sync and a rename; appended bytes are
// synced before the next job. The queue is bounded: a replacement drops the
// jobs for the same file still waiting before it (it overwrites them
// anyway), and appended bytes waiting for one file beyond the limit drop the
// oldest whole lines first. The writer starts on a job as soon as it is
// given, so a line is on disk within the time of one sync (well under a
// second on any disk). Destroying the writer finishes every job still queued.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class PrefStore;
class World;

// The World's file writer thread (a service: DurableWriter::Of(world)).
class DurableWriter {
public:
  // Appended bytes waiting for one file beyond this are dropped, oldest first.
  static constexpr std::size_t kDefaultMaxQueuedBytes = 4 << 20;

  explicit DurableWriter(std::size_t maxQueuedBytes = kDefaultMaxQueuedBytes);
  ~DurableWriter();
  DurableWriter(const DurableWriter&) = delete;
  DurableWriter& operator=(const DurableWriter&) = delete;

  static DurableWriter& Of(World& world);

  // Replaces the file's contents (atomically).
  void Replace(const std::filesystem::path& file, std::string contents);
  // Appends bytes (whole lines) to the file.
  void Append(const std::filesystem::path& file, std::string bytes);
  // Blocks until every job given so far is on disk (tests, shutdown paths).
  void Flush();
  // From now on the store's saves are replacements on this thread, until the
  // writer is destroyed (the store must outlive the writer).
  void TakeSavesOf(PrefStore& prefs);

  // Jobs written, and appended bytes dropped because the queue was full.
  long long jobsWritten() const;
  long long bytesDropped() const;

private:
  struct Job {
    std::filesystem::path file;
    bool replace = false;
    std::string bytes;
  };
  void Run();
  void TrimQueuedAppends(const std::filesystem::path& file);

  const std::size_t maxQueuedBytes_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  long long written_ = 0;
  long long dropped_ = 0;
  PrefStore* prefs_ = nullptr;
  std::thread thread_;
};

}  // namespace engine
