// DurableWriter in the browser build, which has no threads: every job is
// written at once on the main thread (into the page's file system, which is
// quick: it lives in memory), then the files are handed to the browser's
// storage (BrowserStorage). The queue bound never comes into play: nothing
// waits.
#include "engine/net/DurableWriter.h"

#include "engine/base/Log.h"
#include "engine/base/Prefs.h"
#include "engine/base/web/BrowserStorage.h"
#include "engine/core/World.h"
#include "engine/net/DataFile.h"

#include <algorithm>

namespace engine {

DurableWriter::DurableWriter(std::size_t maxQueuedBytes) : maxQueuedBytes_(std::max<std::size_t>(1, maxQueuedBytes)) {}

DurableWriter::~DurableWriter() {
  if (prefs_) prefs_->WriteThrough(nullptr);
}

DurableWriter& DurableWriter::Of(World& world) {
  if (auto* writer = world.Get<DurableWriter>()) return *writer;
  return world.Emplace<DurableWriter>();
}

void DurableWriter::Replace(const std::filesystem::path& file, std::string contents) {
  jobs_.push_back({file, true, std::move(contents)});
  Run();
}

void DurableWriter::Append(const std::filesystem::path& file, std::string bytes) {
  jobs_.push_back({file, false, std::move(bytes)});
  Run();
}

void DurableWriter::TrimQueuedAppends(const std::filesystem::path&) {}

void DurableWriter::Flush() {}

void DurableWriter::TakeSavesOf(PrefStore& prefs) {
  if (prefs_ && prefs_ != &prefs) prefs_->WriteThrough(nullptr);
  prefs_ = &prefs;
  prefs.WriteThrough([this](const std::filesystem::path& file, std::string text) { Replace(file, std::move(text)); });
}

long long DurableWriter::jobsWritten() const { return written_; }

long long DurableWriter::bytesDropped() const { return dropped_; }

void DurableWriter::Run() {
  if (busy_) return;  // a write already on the stack takes this job too
  busy_ = true;
  while (!jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    std::string error;
    bool ok = job.replace ? WriteFileAtomically(job.file, job.bytes, &error) : AppendToFile(job.file, job.bytes, &error);
    if (!ok) Log::Warning("DurableWriter: " + error);
    ++written_;
  }
  busy_ = false;
  BrowserStorage::FilesChanged();
}

}  // namespace engine
