// pondra_png_diff: compares two PNG pictures of the same size pixel by pixel
// and prints how many pixels differ by more than a tolerance (the largest
// difference of one colour channel, 0..255), the largest difference, the mean
// absolute difference and the bounding box of the differing pixels. With a
// third argument it writes a picture of the differences (black where equal,
// brighter where they differ more). Exit status 0 when no pixel is over the
// tolerance, 1 when some are, 2 on a usage or file error.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
SDL_Surface* LoadRgba(const char* file) {
  SDL_Surface* s = IMG_Load(file);
  if (!s) return nullptr;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return c;
}
const Uint8* Pixel(const SDL_Surface* s, int x, int y) {
  return static_cast<const Uint8*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pondra_png_diff A.png B.png [DIFF.png] [--tolerance N]\n");
    return 2;
  }
  int tolerance = 0;
  const char* diffFile = nullptr;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tolerance" && i + 1 < argc) tolerance = std::atoi(argv[++i]);
    else diffFile = argv[i];
  }
  SDL_Surface* a = LoadRgba(argv[1]);
  SDL_Surface* b = LoadRgba(argv[2]);
  if (!a || !b) {
    std::fprintf(stderr, "pondra_png_diff: cannot read %s\n", !a ? argv[1] : argv[2]);
    return 2;
  }
  if (a->w != b->w || a->h != b->h) {
    std::printf("sizes differ: %dx%d and %dx%d\n", a->w, a->h, b->w, b->h);
    return 1;
  }
  SDL_Surface* diff = diffFile ? SDL_CreateRGBSurfaceWithFormat(0, a->w, a->h, 32, SDL_PIXELFORMAT_RGBA32) : nullptr;
  long over = 0, differing = 0;
  int largest = 0;
  double sum = 0;
  int x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const Uint8* p = Pixel(a, x, y);
      const Uint8* q = Pixel(b, x, y);
      int d = 0;
      for (int c = 0; c < 3; ++c) {
        int e = std::abs(int(p[c]) - int(q[c]));
        d = std::max(d, e);
        sum += e;
      }
      largest = std::max(largest, d);
      differing += d > 0;
      if (d > tolerance) {
        ++over;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
      if (diff) {
        Uint8* o = static_cast<Uint8*>(diff->pixels) + size_t(y) * diff->pitch + size_t(x) * 4;
        Uint8 v = Uint8(std::min(255, d * 8));
        o[0] = v, o[1] = d > tolerance ? v : 0, o[2] = 0, o[3] = 255;
      }
    }
  const long total = long(a->w) * a->h;
  std::printf("%dx%d: %ld of %ld pixels differ at all, %ld by more than %d; largest %d, mean %.4f per channel",
              a->w, a->h, differing, total, over, tolerance, largest, sum / (3.0 * total));
  if (over > 0) std::printf("; over the tolerance within x %d..%d, y %d..%d", x0, x1, y0, y1);
  std::printf("\n");
  if (diff) IMG_SavePNG(diff, diffFile);
  return over > 0 ? 1 : 0;
}
