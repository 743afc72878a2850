// Test fixture support: a headless World with the fixed 1/60 s clock, a device
// profile, a temporary data directory, and the log and trace captured.
#pragma once
#include "engine/base/Log.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temp dir, removed on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

struct LogLine {
  engine::LogLevel level;
  std::string text;
  bool shown;
};

// Captures every log call while alive (and silences the stderr echo).
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  // Lines logged so far (a copy: worker threads may log meanwhile).
  std::vector<LogLine> lines() const;
  bool Contains(std::string_view text) const;   // some line contains text
  int Count(std::string_view text) const;       // lines equal to text
  void Clear();

private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

struct TestWorldOptions {
  std::string device = "android-phone";
  std::string language = "Japanese";
  unsigned long long seed = 1;
  bool seeded = false;  // the seed makes the first launch's ids too (--seed)
  bool useDataDir = true;
  engine::Assets assets = {};
  std::filesystem::path configDir = {};
  engine::Settings settings = {};
};

// The world under test plus its captured trace.
class TestWorld {
public:
  explicit TestWorld(TestWorldOptions options = {});
  ~TestWorld();

  engine::World& world() { return *world_; }
  engine::World* operator->() { return world_.get(); }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  LogCapture& log() { return log_; }
  const std::vector<nlohmann::json>& trace() const { return trace_; }
  std::vector<nlohmann::json> TraceOf(std::string_view kind) const;
  // Times the sound effect `id` reached the audio layer so far (its
  // "se_play" trace lines; a sound is traced when it is asked of its audio
  // source, in the frame of the request, not when its samples are mixed).
  int SoundEffectsPlayed(std::string_view id) const;

  void StepFrames(int frames) { world_->StepFrames(frames); }
  void StepSeconds(double seconds) { world_->StepSeconds(seconds); }
  // Rebuilds the world on the same data directory (a relaunch).
  void Restart();

private:
  TestWorldOptions options_;
  TempDir dir_;
  LogCapture log_;
  std::vector<nlohmann::json> trace_;
  std::unique_ptr<engine::World> world_;
  void Make();
};

}  // namespace testing_support
