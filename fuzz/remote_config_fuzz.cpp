// Fuzz target: what the remote-configuration client reads from outside, the
// server's reply and its own cache (remote_config.json of the data folder).
// The same bytes are given as both: the cache is read when the client is
// made, the reply by a fetch from a file:// address. Neither crashes, the
// fetch always ends, and typed reads of any key answer or decline.
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace {
namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fuzz::ScratchDir scratch = (engine::Log::SetEcho(false), fuzz::ScratchDir("pondra-fuzz-rc", "data"));
  return scratch.path();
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
  fuzz::WriteInput(dataDir / "remote_config.json", data, size);
  fuzz::WriteInput(reply, data, size);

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
