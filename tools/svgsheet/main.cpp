// pondra_svgsheet: renders SVG pictures through SDL2_image (the same nanosvg
// renderer the game loads them with), reports each picture's size and the
// bounding box of its opaque pixels, and optionally lays them out on a contact
// sheet and on a silhouette sheet (alpha only, one flat colour) for review.
// Depends on SDL2 and SDL2_image only.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr Uint8 kOpaqueAlpha = 16;             // alpha above this counts as drawn
constexpr Uint32 kSheetBackground = 0xf4f0e6;  // warm paper, RGB
constexpr Uint32 kSilhouetteBackground = 0xffffff;
constexpr Uint8 kSilhouetteRgb[3] = {0x29, 0x41, 0xE2};  // one of the game's silhouette tints
constexpr int kCellMarginPx = 4;

struct Options {
  int columns = 6;
  int cellPx = 256;
  std::string sheetPath;
  std::string silhouettePath;
  std::vector<std::string> files;
};

struct Box {
  int x0, y0, x1, y1;
  bool empty() const { return x1 < x0; }
};

// Loads an SVG (or any image) as RGBA32; at the natural size when sizePx is 0,
// else fitted into a sizePx square.
SDL_Surface* LoadRgba(const std::string& path, int sizePx) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (rw == nullptr) return nullptr;
  SDL_Surface* raw = sizePx > 0 ? IMG_LoadSizedSVG_RW(rw, sizePx, sizePx) : IMG_Load_RW(rw, 0);
  if (sizePx == 0) SDL_RWclose(rw);
  if (raw == nullptr) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

Box OpaqueBox(const SDL_Surface* s) {
  Box b{s->w, s->h, -1, -1};
  const auto* px = static_cast<const Uint8*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (px[y * s->pitch + x * 4 + 3] > kOpaqueAlpha) {
        b.x0 = std::min(b.x0, x); b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y); b.y1 = std::max(b.y1, y);
      }
  return b;
}

void Flatten(SDL_Surface* s) {
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      Uint8* p = px + y * s->pitch + x * 4;
      p[0] = kSilhouetteRgb[0]; p[1] = kSilhouetteRgb[1]; p[2] = kSilhouetteRgb[2];
    }
}

bool WriteSheet(const Options& opt, const std::string& out, bool silhouettes) {
  const int n = static_cast<int>(opt.files.size());
  const int rows = (n + opt.columns - 1) / opt.columns;
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, opt.columns * opt.cellPx, rows * opt.cellPx, 32,
                                                      SDL_PIXELFORMAT_RGBA32);
  const Uint32 bg = silhouettes ? kSilhouetteBackground : kSheetBackground;
  SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, bg >> 16, (bg >> 8) & 0xff, bg & 0xff, 0xff));
  const int inner = opt.cellPx - 2 * kCellMarginPx;
  for (int i = 0; i < n; ++i) {
    SDL_Surface* pic = LoadRgba(opt.files[i], inner);
    if (pic == nullptr) continue;  // already reported by the per-file pass
    if (silhouettes) Flatten(pic);
    SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
    SDL_Rect at{(i % opt.columns) * opt.cellPx + kCellMarginPx + (inner - pic->w) / 2,
                (i / opt.columns) * opt.cellPx + kCellMarginPx + (inner - pic->h) / 2, pic->w, pic->h};
    SDL_BlitSurface(pic, nullptr, sheet, &at);
    SDL_FreeSurface(pic);
  }
  const bool ok = IMG_SavePNG(sheet, out.c_str()) == 0;
  SDL_FreeSurface(sheet);
  if (!ok) std::fprintf(stderr, "svgsheet: cannot write %s: %s\n", out.c_str(), IMG_GetError());
  return ok;
}

bool ParseArgs(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--cols" && hasValue) opt.columns = std::max(1, std::atoi(argv[++i]));
    else if (a == "--cell" && hasValue) opt.cellPx = std::max(16, std::atoi(argv[++i]));
    else if (a == "--sheet" && hasValue) opt.sheetPath = argv[++i];
    else if (a == "--silhouettes" && hasValue) opt.silhouettePath = argv[++i];
    else if (!a.empty() && a[0] == '-') return false;
    else opt.files.push_back(a);
  }
  return !opt.files.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: pondra_svgsheet [--cols N] [--cell PX] [--sheet OUT.png] "
                 "[--silhouettes OUT.png] FILE.svg...\n");
    return 2;
  }
  bool allGood = true;
  for (const std::string& f : opt.files) {
    SDL_Surface* pic = LoadRgba(f, 0);
    if (pic == nullptr) {
      std::printf("%s: FAILED to load: %s\n", f.c_str(), IMG_GetError());
      allGood = false;
      continue;
    }
    const Box b = OpaqueBox(pic);
    if (b.empty()) {
      std::printf("%s: %dx%d, nothing drawn\n", f.c_str(), pic->w, pic->h);
      allGood = false;
    } else {
      std::printf("%s: %dx%d, drawn x %d..%d y %d..%d (centre %.0f, %.0f)\n", f.c_str(), pic->w, pic->h, b.x0,
                  b.x1, b.y0, b.y1, (b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0);
    }
    SDL_FreeSurface(pic);
  }
  if (!opt.sheetPath.empty()) allGood = WriteSheet(opt, opt.sheetPath, false) && allGood;
  if (!opt.silhouettePath.empty()) allGood = WriteSheet(opt, opt.silhouettePath, true) && allGood;
  return allGood ? 0 : 1;
}
