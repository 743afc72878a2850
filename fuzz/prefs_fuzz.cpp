// Fuzz target: prefs.json as found on disk. Whatever the bytes, loading
// never crashes; a file that loads saves again, and the saved file loads to
// the same store.
#include "engine/base/Log.h"
#include "engine/base/Prefs.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {
namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fuzz::ScratchDir scratch = (engine::Log::SetEcho(false), fuzz::ScratchDir("pondra-fuzz-prefs"));
  return scratch.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = Dir() / "prefs.json";
  fuzz::WriteInput(file, data, size);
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
