// The opaque-box table: read once per asset folder, looked up by key, and
// the boxes found by rasterising remembered for the process (and, with
// PONDRA_RECORD_OPAQUE_BOXES=FILE, written to FILE one a line for
// scripts/opaque-boxes.sh, which sets PONDRA_OPAQUE_BOXES=off to leave the
// table unread).
#include "engine/render/PictureBoxes.h"

#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"
#include "engine/render/TextureCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

namespace engine {
namespace {
constexpr std::uintmax_t kMaxPictureBytes = 16u << 20;  // a picture file hashed for its key
constexpr std::uintmax_t kMaxTableBytes = 4u << 20;
constexpr const char* kTableName = "opaque_boxes.json";

std::mutex mutex;
std::map<std::filesystem::path, std::map<std::string, PixelBox>> tables;  // by asset root
std::map<std::string, PixelBox> found;  // rasterised in this process, by key

bool ReadSmallFile(const std::filesystem::path& file, std::uintmax_t limit, std::string* out) {
  FileContents read = ReadRegularFile(file, limit);
  if (!read.ok()) return false;
  *out = std::move(read.bytes);
  return true;
}

// The table of one asset root (empty when it has none or it is unreadable).
const std::map<std::string, PixelBox>& TableOf(const std::filesystem::path& root) {
  if (auto it = tables.find(root); it != tables.end()) return it->second;
  auto& table = tables[root];
  const std::filesystem::path file = root / kTableName;
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return table;
  if (!ReadSmallFile(file, kMaxTableBytes, &text)) {
    Log::Warning("render: " + file.string() + " is not a readable file under 4 MiB; boxes are found by rasterising");
    return table;
  }
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("boxes") || !json["boxes"].is_object()) {
    Log::Warning("render: " + file.string() + " is not a table of boxes; boxes are found by rasterising");
    return table;
  }
  // Boxes of another rasteriser's pixels may differ by a pixel at an edge.
  if (json.value("rasteriser", std::string()) != PictureRasteriser()) return table;
  for (const auto& [key, value] : json["boxes"].items()) {
    if (!value.is_array() || value.size() != 4) continue;
    bool numbers = true;
    for (const auto& v : value) numbers &= v.is_number_integer();
    if (!numbers) continue;
    table[key] = {value[0].get<int>(), value[1].get<int>(), value[2].get<int>(), value[3].get<int>()};
  }
  return table;
}

// The file's name in its asset root ("figures/1.svg"), else its own name.
std::string NameIn(const Assets& assets, const std::filesystem::path& file, std::filesystem::path* rootOut) {
  for (const auto& root : assets.roots()) {
    std::filesystem::path relative = file.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != "..") {
      *rootOut = root;
      return relative.generic_string();
    }
  }
  return file.filename().generic_string();
}

std::string KeyFor(const std::string& name, const std::filesystem::path& file, int width, int height,
                   uint8_t threshold) {
  const std::string rasteriser = PictureRasteriser();
  if (rasteriser.empty()) return {};
  std::string bytes;
  if (!ReadSmallFile(file, kMaxPictureBytes, &bytes)) return {};
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, " %016llx %dx%d >%d", (unsigned long long)hash, width, height, int(threshold));
  return name + text;
}

// PONDRA_OPAQUE_BOXES=off: every box from the pixels (to make the table).
bool TableOff() {
  const char* v = std::getenv("PONDRA_OPAQUE_BOXES");
  return v && std::string_view(v) == "off";
}

void Record(const std::string& key, const PixelBox& box) {
  const char* out = std::getenv("PONDRA_RECORD_OPAQUE_BOXES");
  if (!out || !*out) return;
  if (std::FILE* f = std::fopen(out, "a")) {
    std::fprintf(f, "%s\t%s\t%d %d %d %d\n", PictureRasteriser().c_str(), key.c_str(), box.x0, box.y0, box.x1, box.y1);
    std::fclose(f);
  }
}
}  // namespace

PixelBox ScanOpaqueBox(const Bitmap& image, uint8_t threshold) {
  PixelBox box;
  if (image.empty()) return box;
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y) {
    const Rgba8* row = image.Row(y);
    for (int x = 0; x < image.width; ++x)
      if (row[x].a > threshold) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (x1 >= x0) box = {x0, y0, x1, y1};
  return box;
}

std::string OpaqueBoxKey(const std::filesystem::path& file, int width, int height, uint8_t threshold) {
  return KeyFor(file.filename().generic_string(), file, width, height, threshold);
}

std::optional<PixelBox> OpaqueBoxOf(const Assets& assets, const std::filesystem::path& file, int width, int height,
                                    uint8_t threshold, std::string* error) {
  std::filesystem::path root;
  const std::string name = NameIn(assets, file, &root);
  const std::string key = KeyFor(name, file, width, height, threshold);
  if (!key.empty()) {
    std::lock_guard lock(mutex);
    if (!root.empty() && !TableOff()) {
      const auto& table = TableOf(root);
      if (auto it = table.find(key); it != table.end()) return it->second;
    }
    if (auto it = found.find(key); it != found.end()) return it->second;
  }
  auto texture = LoadTexture(file, width, height, error);
  if (!texture) return std::nullopt;
  const PixelBox box = ScanOpaqueBox(texture->bitmap(), threshold);
  if (!key.empty()) {
    std::lock_guard lock(mutex);
    found[key] = box;
    Record(key, box);
  }
  return box;
}

}  // namespace engine
