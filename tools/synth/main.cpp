// pondra_synth: writes the game's sounds as WAV files into one folder.
//   pondra_synth OUT_DIR [--quiet]
// Prints each clip's length, peak and RMS unless --quiet.
#include "Clips.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pondra_synth OUT_DIR [--quiet]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // The flag counts only as the second argument, after the folder.
  const bool quiet = argc > 2 && std::strcmp(argv[2], "--quiet") == 0;
  std::error_code ec;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "pondra_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  auto clips = synth::MakeMusic();
  for (auto& c : synth::MakeEffects()) clips.push_back(std::move(c));
  int failures = 0;
  for (const auto& clip : clips) {
    auto path = dir / (clip.id + ".wav");
    if (!synth::WriteWav(path.string(), clip.channels, clip.samples)) {
      std::fprintf(stderr, "pondra_synth: cannot write %s\n", path.c_str());
      // One failed file does not stop the others; the count only turns the exit status to 1 at the
      // end, while 2 is kept for wrong usage.
      ++failures;
      continue;
    }
    if (quiet) continue;
    double peak = 0, sum = 0;
    for (float v : clip.samples) {
      peak = std::max(peak, double(std::fabs(v)));
      sum += double(v) * v;
    }
    // Samples are interleaved, so dividing by the channels gives frames: a stereo clip with 2 *
    // kRate samples lasts one second. Peak and RMS run over both channels together.
    double seconds = double(clip.samples.size()) / clip.channels / synth::kRate;
    std::printf("%-18s %d ch %7.3f s  peak %.3f  rms %.3f\n", clip.id.c_str(), clip.channels, seconds, peak,
                std::sqrt(sum / double(clip.samples.size())));
  }
  return failures ? 1 : 0;
}
