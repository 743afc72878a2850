/*
 * Builds a headless engine world for a test and gathers what it logs and traces. The constructor
 * and Restart both go through Make, which replaces only the world, so the temporary directory, the
 * captured log and the trace carry over from one launch to the next. Log lines arrive through a
 * listener and are guarded by a mutex, while trace lines are appended without a lock.
 */
#include "tests/support/TestWorld.h"

#include "engine/base/Log.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The counter separates directories within one process, the pid separates processes running
  // together, and the random part covers a reused pid.
  path_ = std::filesystem::temp_directory_path() /
          ("pondra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload matters here: a filesystem exception leaving a destructor would end
  // the test program.
  std::filesystem::remove_all(path_, ec);
}

LogCapture::LogCapture() {
  engine::Log::SetEcho(false);
  id_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text, bool shown) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text), shown});
  });
}

LogCapture::~LogCapture() { engine::Log::RemoveListener(id_); }

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_) n += l.text == text;
  return n;
}

TestWorld::TestWorld(TestWorldOptions options) : options_(std::move(options)) { Make(); }

// The world goes first, while the trace, log capture and data directory it uses still exist.
TestWorld::~TestWorld() { world_.reset(); }

void TestWorld::Make() {
  // Without this reset, the assignment below would build the new world while the old one was still
  // alive on the same data directory.
  world_.reset();
  engine::WorldConfig config;
  auto device = engine::DeviceProfile::ByName(options_.device);
  // A name that yields no profile falls back to the default without an error.
  config.device = device ? *device : engine::DeviceProfile::Default();
  config.device.language = options_.language;
  if (options_.useDataDir) config.dataDir = dir_.path();
  config.seed = options_.seed;
  config.seeded = options_.seeded;
  config.assets = options_.assets;
  config.configDir = options_.configDir;
  config.settings = options_.settings;
  config.headless = true;
  world_ = std::make_unique<engine::World>(std::move(config));
  world_->MakeCurrent();
  world_->traceSink = [this](const nlohmann::json& line) { trace_.push_back(line); };
}

void TestWorld::Restart() { Make(); }

std::vector<nlohmann::json> TestWorld::TraceOf(std::string_view kind) const {
  std::vector<nlohmann::json> out;
  for (auto& l : trace_)
    if (l.value("ev", "") == kind) out.push_back(l);
  return out;
}

int TestWorld::SoundEffectsPlayed(std::string_view id) const {
  int n = 0;
  for (auto& l : trace_)
    if (l.value("ev", "") == "sound" && l.value("op", "") == "se_play" && l.value("id", "") == id) ++n;
  return n;
}

}  // namespace testing_support
