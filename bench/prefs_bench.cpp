// Cost of a preference save against the number of keys: a save must stay
// linear in the file's size (the ad opportunity count saves on every scene
// change, whatever else the store holds).
#include "engine/base/Log.h"
#include "engine/base/Prefs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

void BM_PrefsSave(benchmark::State& state) {
  engine::Log::SetEcho(false);
  auto dir = std::filesystem::temp_directory_path() / ("pondra-prefs-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    engine::PrefStore store(dir / "prefs.json");
    for (int i = 0; i < state.range(0); ++i) {
      std::string key = "key";
      key += std::to_string(i);
      store.SetInt(key, i);
    }
    for (auto _ : state) benchmark::DoNotOptimize(store.Save());
    state.SetComplexityN(state.range(0));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Arg(10)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PrefsLoad(benchmark::State& state) {
  engine::Log::SetEcho(false);
  auto dir = std::filesystem::temp_directory_path() / ("pondra-prefs-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    engine::PrefStore store(dir / "prefs.json");
    for (int i = 0; i < state.range(0); ++i) {
      std::string key = "key";
      key += std::to_string(i);
      store.SetInt(key, i);
    }
    store.Save();
    for (auto _ : state) benchmark::DoNotOptimize(store.Load());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsLoad)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
