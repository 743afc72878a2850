// DurableWriter: one job queue under a mutex; the thread writes outside it,
// merging the appends to one file that wait in a row into one write and one
// sync. Failures are logged (from the writer thread).
#include "engine/net/DurableWriter.h"

#include "engine/base/Log.h"
#include "engine/base/Prefs.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"

#include <algorithm>

namespace engine {

DurableWriter::DurableWriter(std::size_t maxQueuedBytes)
    : maxQueuedBytes_(std::max<std::size_t>(1, maxQueuedBytes)) {
  // The writer's log lines belong to the world it was made for.
  thread_ = std::thread([this, owner = World::Current()] {
    World::BindThisThread(owner);
    Run();
  });
}

DurableWriter::~DurableWriter() {
  if (prefs_) prefs_->WriteThrough(nullptr);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

DurableWriter& DurableWriter::Of(World& world) {
  if (auto* writer = world.Get<DurableWriter>()) return *writer;
  return world.Emplace<DurableWriter>();
}

void DurableWriter::Replace(const std::filesystem::path& file, std::string contents) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(jobs_, [&](const Job& j) { return j.file == file; });
    jobs_.push_back({file, true, std::move(contents)});
  }
  wake_.notify_one();
}

void DurableWriter::Append(const std::filesystem::path& file, std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!jobs_.empty() && !jobs_.back().replace && jobs_.back().file == file) jobs_.back().bytes += bytes;
    else jobs_.push_back({file, false, std::move(bytes)});
    TrimQueuedAppends(file);
  }
  wake_.notify_one();
}

// Called with the mutex held.
void DurableWriter::TrimQueuedAppends(const std::filesystem::path& file) {
  std::size_t queued = 0;
  for (auto& j : jobs_)
    if (!j.replace && j.file == file) queued += j.bytes.size();
  for (auto& j : jobs_) {
    if (queued <= maxQueuedBytes_) break;
    if (j.replace || j.file != file) continue;
    // Drop whole lines from the front of the oldest append.
    while (queued > maxQueuedBytes_ && !j.bytes.empty()) {
      std::size_t end = j.bytes.find('\n');
      std::size_t n = end == std::string::npos ? j.bytes.size() : end + 1;
      j.bytes.erase(0, n);
      queued -= n;
      dropped_ += (long long)n;
    }
  }
  std::erase_if(jobs_, [](const Job& j) { return !j.replace && j.bytes.empty(); });
}

void DurableWriter::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void DurableWriter::TakeSavesOf(PrefStore& prefs) {
  if (prefs_ && prefs_ != &prefs) prefs_->WriteThrough(nullptr);
  prefs_ = &prefs;
  prefs.WriteThrough([this](const std::filesystem::path& file, std::string text) { Replace(file, std::move(text)); });
}

long long DurableWriter::jobsWritten() const {
  std::lock_guard lock(mutex_);
  return written_;
}

long long DurableWriter::bytesDropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void DurableWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      if (stop_) return;
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    bool ok = job.replace ? WriteFileAtomically(job.file, job.bytes, &error) : AppendToFile(job.file, job.bytes, &error);
    if (!ok) Log::Warning("DurableWriter: " + error);
    lock.lock();
    busy_ = false;
    ++written_;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace engine
