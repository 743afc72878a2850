// Fuzz target: the pondra program's --script reader. It never crashes, and
// every command it accepts carries numbers within the script's bounds.
#include "app/Script.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = pondra_app::ParseScript(text, &error);
  if (!script) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (auto& c : *script) {
    FUZZ_CHECK(std::isfinite(c.seconds) && c.seconds >= 0 && c.seconds <= pondra_app::kMaxScriptSeconds);
    for (float v : {c.x1, c.y1, c.x2, c.y2}) FUZZ_CHECK(std::isfinite(v) && std::fabs(v) <= pondra_app::kMaxScriptCoordinate);
    FUZZ_CHECK(c.line >= 1);
  }
  return 0;
}
