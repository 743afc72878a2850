// Cost of a preference save against the number of keys: a save must stay
// linear in the file's size (the ad opportunity count saves on every scene
// change, whatever else the store holds).
#include "engine/base/Log.h"
#include "engine/base/Prefs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

// A scratch folder of this process, removed when the bench ends.
std::filesystem::path BenchDir() {
  auto dir = std::filesystem::temp_directory_path() / ("pondra-prefs-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

void Fill(engine::PrefStore& store, int keys) {
  for (int i = 0; i < keys; ++i) {
    std::string key = "key";
    key += std::to_string(i);
    store.SetInt(key, i);
  }
}

void BM_PrefsSave(benchmark::State& state) {
  engine::Log::SetEcho(false);
  const auto dir = BenchDir();
  {
    engine::PrefStore store(dir / "prefs.json");
    Fill(store, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(store.Save());
    state.SetComplexityN(state.range(0));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Arg(10)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PrefsLoad(benchmark::State& state) {
  engine::Log::SetEcho(false);
  const auto dir = BenchDir();
  {
    engine::PrefStore store(dir / "prefs.json");
    Fill(store, int(state.range(0)));
    store.Save();
    for (auto _ : state) benchmark::DoNotOptimize(store.Load());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsLoad)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
