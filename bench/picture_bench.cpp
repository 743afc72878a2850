// The desktop's side of the browser comparison: a vehicle figure rasterised
// by SDL2_image at the matching scene's 512 x 512 (the browser draws the
// same file in about 1.7 ms, see web/test/platform.test.mjs), a title label
// through SDL2_ttf, and the SVG size rule both builds share, which reads
// only the file's header.
#include "engine/render/TextCache.h"
#include "engine/render/TextureCache.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const std::filesystem::path kFigure = std::filesystem::path(PONDRA_SOURCE_DIR) / "assets" / "figures" / "1.svg";

void BM_RasteriseFigure512(benchmark::State& state) {
  for (auto _ : state) {
    auto texture = engine::LoadTexture(kFigure, 512, 512);
    benchmark::DoNotOptimize(texture);
  }
}
BENCHMARK(BM_RasteriseFigure512)->Unit(benchmark::kMillisecond);

void BM_SvgPixelSize(benchmark::State& state) {
  int w = 0, h = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine::SvgPixelSize(kFigure, 512, 512, &w, &h));
}
BENCHMARK(BM_SvgPixelSize)->Unit(benchmark::kMicrosecond);

void BM_RenderTitleLabel(benchmark::State& state) {
  for (auto _ : state) {
    engine::TextCache cache;  // a new cache: every label drawn afresh
    auto texture = cache.Render("おなじ かたちに\nのりものを はめてね！", {nullptr, 48, 0, engine::TextAlign::Center});
    benchmark::DoNotOptimize(texture);
  }
}
BENCHMARK(BM_RenderTitleLabel)->Unit(benchmark::kMillisecond);

}  // namespace
