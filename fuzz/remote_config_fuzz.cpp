// Fuzz target: what the remote-configuration client reads from outside, the
// server's reply and its own cache (remote_config.json of the data folder).
// The same bytes are given as both: the cache is read when the client is
// made, the reply by a fetch from a file:// address. Neither crashes, the
// fetch always ends, and typed reads of any key answer or decline.
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/net/RemoteConfigClient.h"
#include "fuzz/FuzzCheck.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fs::path dir = [] {
    engine::Log::SetEcho(false);
    // Memory-backed when the machine has it: every save syncs, and a disk
    // would make the sync, not the code, the cost of an input.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                        : fs::temp_directory_path();
    auto d = base / ("pondra-fuzz-rc-" + std::to_string(::getpid()));
    fs::create_directories(d / "data");
    std::atexit([] { fs::remove_all(Dir()); });
    return d;
  }();
  return dir;
}

void Write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void ReadSomeKeys(const engine::RemoteConfigClient& c) {
  for (const char* key : {"Banner_on", "Interstitial_startCount", "CommonDialog_contents", "a", ""}) {
    (void)c.GetBoolean(key);
    (void)c.GetLong(key);
    (void)c.GetString(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  const fs::path dataDir = Dir() / "data";
  const fs::path reply = Dir() / "reply.json";
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dataDir, ec)) fs::remove_all(e.path(), ec);
  Write(dataDir / "remote_config.json", data, size);
  Write(reply, data, size);

  engine::WorldConfig config;
  config.dataDir = dataDir;
  config.settings.Set("remote_config.url", "file://" + reply.string());
  engine::World world(config);
  auto& client = engine::RemoteConfigClient::Of(world);
  ReadSomeKeys(client);

  auto task = client.FetchAsync(0ms);
  // The reply is read on the client's threads: give them a moment between frames.
  for (int frame = 0; frame < 100000 && !task->IsEnded(); ++frame) {
    world.Step(1.0 / 60);
    if (!task->IsEnded()) std::this_thread::sleep_for(20us);
  }
  FUZZ_CHECK(task->IsEnded());
  client.ActivateAsync();
  ReadSomeKeys(client);
  return 0;
}
