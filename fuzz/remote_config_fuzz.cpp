// Fuzz target: what the remote-configuration client reads from outside, the
// server's reply and its own cache (remote_config.json of the data folder).
// The same bytes are given as both: the cache is read when the client is
// made, the reply by a fetch from a file:// address. Neither crashes, the
// fetch always ends, and typed reads of any key answer or decline.
//
// One world serves every input: its HTTP and file-writer threads are made
// once, its files live in a memory-backed scratch folder, and each input
// gets a client of its own. A world, its threads and a synced data folder
// an input cost more than the client's reading of the bytes.
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/net/DurableWriter.h"
#include "engine/sdk/RemoteConfigClient.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace {
namespace fs = std::filesystem;

// Never destroyed: the engine's per-thread caches go before static objects
// at exit, and a world that outlived them would use them. Only its scratch
// folder goes, once the last input's cache is written.
struct Fixture {
  fuzz::ScratchDir scratch{"pondra-fuzz-rc", "data"};
  fs::path dataDir = scratch.path() / "data";
  fs::path reply = scratch.path() / "reply.json";
  engine::World* world = nullptr;
  engine::DurableWriter* writer = nullptr;

  Fixture() {
    engine::Log::SetEcho(false);
    engine::WorldConfig config;
    config.dataDir = dataDir;
    config.settings.Set("remote_config.url", "file://" + reply.string());
    config.settings.Set("remote_config.latency_s", 0);  // the fetch ends on the next frame
    world = new engine::World(config);
    writer = &engine::DurableWriter::Of(*world);
  }
  ~Fixture() { writer->Flush(); }
};

Fixture& Get() {
  static Fixture fixture;
  return fixture;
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
  Fixture& f = Get();
  engine::World& world = *f.world;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(f.dataDir, ec)) fs::remove_all(e.path(), ec);
  fuzz::WriteInput(f.dataDir / "remote_config.json", data, size);
  fuzz::WriteInput(f.reply, data, size);

  engine::RemoteConfigClient client(world);
  ReadSomeKeys(client);
  auto task = client.FetchAsync(0ms);
  // A headless frame waits for an answer that is due: a few frames end it,
  // the fetch's time-out (on the same clock) ends it at the latest.
  for (int frame = 0; frame < 100000 && !task->IsEnded(); ++frame) world.Step(1.0 / 60);
  FUZZ_CHECK(task->IsEnded());
  client.ActivateAsync();
  ReadSomeKeys(client);
  // The cache this input made is written before the next input replaces it
  // (and its memory is back before libFuzzer counts what an input kept).
  f.writer->Flush();
  return 0;
}
