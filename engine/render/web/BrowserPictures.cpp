// BrowserPictures: the decoded <img> elements live in the page
// (Module.pondraPictures.images, keyed by path, decoded by
// web/page_start.js's Module.pondraDecodePictures, which tells of each
// picture that ends); one reusable canvas of the page draws them, and
// getImageData's bytes are copied straight into the Bitmap's pixels.
#include "engine/render/web/BrowserPictures.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_pictures_settled();
extern "C" EMSCRIPTEN_KEEPALIVE void pondra_picture_done(const char* path);

// clang-format off
// Reads and decodes each path of the list (one a line) not seen before
// (web/page_start.js, which the page may have begun with before the program
// ran), at once or, with `spread`, a few between frames; pondra_picture_done
// runs as each ends and pondra_pictures_settled when the last does. Returns
// the number still decoding.
EM_JS(int, pondra_pictures_preload, (const char* paths, int spread), {
  return Module.pondraDecodePictures(UTF8ToString(paths).split("\n"), spread !== 0);
});

// A picture drawn transparent for now, as the page is still decoding it,
// noted for the page's script (Module.pondraPictures.standIns, the first 64).
EM_JS(void, pondra_pictures_note_stand_in, (const char* path), {
  var p = Module.pondraPictures;
  if (!p) return;
  p.standIns = p.standIns || [];
  if (p.standIns.length < 64) p.standIns.push(UTF8ToString(path));
});

// Whether the page has the picture queued or decoding.
EM_JS(int, pondra_pictures_decoding, (const char* path), {
  var p = Module.pondraPictures;
  var entry = p && p.images[UTF8ToString(path)];
  return entry && !entry.done ? 1 : 0;
});

// The failures noted since the last call, one a line (malloc'd, null for none).
EM_JS(char*, pondra_pictures_take_failures, (), {
  var p = Module.pondraPictures;
  if (!p || !p.failures.length) return 0;
  var text = p.failures.join("\n");
  p.failures = [];
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

EM_JS(int, pondra_pictures_pending, (), { return Module.pondraPictures ? Module.pondraPictures.pending : 0; });

// The decoded picture's own size into size[0], size[1]; 0 when not decoded.
EM_JS(int, pondra_pictures_natural, (const char* path, int* size), {
  var p = Module.pondraPictures;
  var entry = p && p.images[UTF8ToString(path)];
  if (!entry || !entry.image) return 0;
  HEAP32[size >> 2] = entry.image.naturalWidth;
  HEAP32[(size >> 2) + 1] = entry.image.naturalHeight;
  return 1;
});

// Draws the picture from the top left at drawWidth x drawHeight into a
// width x height canvas and copies its straight-alpha RGBA bytes to `out`.
EM_JS(int, pondra_pictures_draw, (const char* path, int width, int height, double drawWidth, double drawHeight, unsigned char* out), {
  var p = Module.pondraPictures;
  var entry = p && p.images[UTF8ToString(path)];
  if (!entry || !entry.image) return 0;
  var canvas = Module.pondraPictureCanvas = Module.pondraPictureCanvas || document.createElement("canvas");
  try {
    canvas.width = width;
    canvas.height = height;
    var ctx = canvas.getContext("2d", {willReadFrequently: true});
    if (!ctx) return 0;
    ctx.clearRect(0, 0, width, height);
    ctx.drawImage(entry.image, 0, 0, drawWidth, drawHeight);
    HEAPU8.set(ctx.getImageData(0, 0, width, height).data, out);
    return 1;
  } catch (e) {
    return 0;  // a canvas larger than the browser allows
  } finally {
    canvas.width = canvas.height = 1;  // lets the browser drop the big backing store
  }
});
// clang-format on

namespace engine {
namespace {

// The largest picture drawn (4096 x 4096, 64 MB of pixels): far above any the
// game asks for, well below what a page's memory and canvas can hold.
constexpr int64_t kMaxPixels = int64_t(4096) * 4096;

std::vector<std::function<void(int)>>& Waiting() {
  static std::vector<std::function<void(int)>> waiting;
  return waiting;
}

// What waits for one picture's decoding to end, by path.
std::unordered_map<std::string, std::vector<std::function<void()>>>& WaitingFor() {
  static std::unordered_map<std::string, std::vector<std::function<void()>>> waiting;
  return waiting;
}

int& FailedCount() {
  static int failed = 0;
  return failed;
}

// Turns the page's noted failures into warnings, counted.
void ReportFailures() {
  char* text = pondra_pictures_take_failures();
  if (!text) return;
  std::string all(text);
  std::free(text);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    Log::Warning("render: cannot preload picture " + all.substr(start, end - start));
    ++FailedCount();
    start = end + 1;
  }
}

void RunWaiting() {
  ReportFailures();
  auto waiting = std::exchange(Waiting(), {});
  for (auto& done : waiting)
    if (done) done(FailedCount());
}

}  // namespace
}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_pictures_settled() { engine::RunWaiting(); }

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_picture_done(const char* path) {
  auto& all = engine::WaitingFor();
  auto found = all.find(path);
  if (found == all.end()) return;
  auto waiting = std::move(found->second);
  all.erase(found);
  for (auto& done : waiting)
    if (done) done();
}

namespace engine {
namespace {

void PreloadFiles(const std::vector<std::filesystem::path>& files, std::function<void(int failed)> done, bool spread) {
  std::string list;
  for (const auto& file : files) {
    list += file.string();
    list += '\n';
  }
  if (done) Waiting().push_back(std::move(done));
  if (pondra_pictures_preload(list.c_str(), spread ? 1 : 0) == 0) RunWaiting();
}

}  // namespace

void BrowserPictures::Preload(const std::vector<std::filesystem::path>& files, std::function<void(int failed)> done) {
  PreloadFiles(files, std::move(done), false);
}

void BrowserPictures::PreloadBetweenFrames(const std::vector<std::filesystem::path>& files,
                                           std::function<void(int failed)> done) {
  PreloadFiles(files, std::move(done), true);
}

bool BrowserPictures::Decoding(const std::filesystem::path& file) {
  return pondra_pictures_decoding(file.string().c_str()) != 0;
}

bool BrowserPictures::WhenDecoded(const std::filesystem::path& file, std::function<void()> done) {
  if (!Decoding(file)) return false;
  pondra_pictures_note_stand_in(file.string().c_str());
  WaitingFor()[file.string()].push_back(std::move(done));
  return true;
}

bool BrowserPictures::IsPictureFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg" || ext == ".png";
}

std::vector<std::filesystem::path> BrowserPictures::PictureFilesUnder(const std::vector<std::filesystem::path>& roots) {
  std::vector<std::filesystem::path> files;
  for (const auto& root : roots) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && IsPictureFile(it->path())) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

bool BrowserPictures::Ready() { return pondra_pictures_pending() == 0; }

bool BrowserPictures::Decoded(const std::filesystem::path& file) {
  int size[2] = {0, 0};
  return pondra_pictures_natural(file.string().c_str(), size) != 0;
}

Bitmap BrowserPictures::Rasterise(const std::filesystem::path& file, int width, int height, std::string* error) {
  const std::string path = file.string();
  int natural[2] = {0, 0};
  if (!pondra_pictures_natural(path.c_str(), natural)) {
    if (error) *error = path + (Ready() ? ": not preloaded by the page" : ": still decoding");
    return {};
  }
  // SDL2_image's rule for a sized SVG, in the same float arithmetic: the
  // largest scale that fits the box, the size rounded up, drawn from the top
  // left at that scale. The size is the one SvgPixelSize promised a deferred
  // texture when the file states it, else the decoded picture's.
  float scale = 1.0f;
  const bool svg = IsSvgFile(file);
  if (svg) {
    const float w = float(natural[0]), h = float(natural[1]);
    if (width > 0 && height > 0) scale = std::min(float(width) / w, float(height) / h);
    else if (width > 0) scale = float(width) / w;
    else if (height > 0) scale = float(height) / h;
  }
  Bitmap image;
  if (!svg || !SvgPixelSize(file, width, height, &image.width, &image.height)) {
    image.width = int(std::ceil(float(natural[0]) * scale));
    image.height = int(std::ceil(float(natural[1]) * scale));
  }
  if (image.width <= 0 || image.height <= 0) {
    if (error) *error = path + ": no pixels at that size";
    return {};
  }
  if (int64_t(image.width) * image.height > kMaxPixels) {
    if (error) *error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels is more than a page's canvas may hold";
    return {};
  }
  // The page writes every byte: drawn into memory of no value first, then
  // taken whole (a vector's own sizing would clear each pixel one by one).
  const size_t count = size_t(image.width) * size_t(image.height);
  std::unique_ptr<Rgba8[], decltype(&std::free)> drawn(static_cast<Rgba8*>(std::malloc(count * sizeof(Rgba8))), &std::free);
  if (!drawn || !pondra_pictures_draw(path.c_str(), image.width, image.height, double(float(natural[0]) * scale),
                                      double(float(natural[1]) * scale), reinterpret_cast<unsigned char*>(drawn.get()))) {
    if (error) *error = path + (drawn ? ": cannot draw it" : ": no memory for its pixels");
    return {};
  }
  image.pixels.assign(drawn.get(), drawn.get() + count);
  return image;
}

}  // namespace engine
