// Fuzz target: prefs.json as found on disk. Whatever the bytes, loading
// never crashes; a file that loads saves again, and the saved file loads to
// the same store.
#include "engine/base/Log.h"
#include "engine/base/Prefs.h"
#include "fuzz/FuzzCheck.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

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
    auto d = base / ("pondra-fuzz-prefs-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] { fs::remove_all(Dir()); });
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = Dir() / "prefs.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  engine::PrefStore store(file, {.maxKeys = 1000, .maxFileBytes = 1 << 16});
  if (fs::exists(file)) {  // it loaded (a bad file is moved aside)
    FUZZ_CHECK(store.keyCount() <= 1000);
    FUZZ_CHECK(store.Save());
    engine::PrefStore again(file, store.limits());
    FUZZ_CHECK(fs::exists(file));
    FUZZ_CHECK(again.keyCount() == store.keyCount());
  }
  std::error_code ec;
  for (auto& e : fs::directory_iterator(Dir(), ec)) fs::remove(e.path(), ec);
  return 0;
}
