// The picture cache and the SVG size rule, the same on every build (the
// rasterising itself is the platform's: SDL2_image on the desktop, the
// browser's own SVG renderer in the page).
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/base/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace engine {

bool IsSvgFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg";
}

namespace {
// The number of attribute `name` in an element's text ("512", "512px");
// false when missing or in other units.
bool PixelAttribute(const std::string& element, const char* name, float* out) {
  const std::string key = std::string(" ") + name + "=";
  size_t at = element.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  if (at >= element.size() || (element[at] != '"' && element[at] != '\'')) return false;
  const char quote = element[at++];
  size_t end = element.find(quote, at);
  if (end == std::string::npos) return false;
  std::string value = element.substr(at, end - at);
  char* rest = nullptr;
  float v = std::strtof(value.c_str(), &rest);
  std::string unit = rest ? rest : "";
  if (v <= 0 || !(unit.empty() || unit == "px")) return false;
  *out = v;
  return true;
}
}  // namespace

bool SvgPixelSize(const std::filesystem::path& file, int width, int height, int* outWidth, int* outHeight) {
  const FileContents start = ReadRegularFileHead(file, 4096);
  if (!start.ok()) return false;
  const std::string& head = start.bytes;
  size_t open = head.find("<svg");
  if (open == std::string::npos) return false;
  size_t close = head.find('>', open);
  if (close == std::string::npos) return false;
  std::string element = head.substr(open, close - open);
  for (char& c : element)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  float w = 0, h = 0;
  if (!PixelAttribute(element, "width", &w) || !PixelAttribute(element, "height", &h)) return false;
  // The same float arithmetic as SDL2_image's sized SVG loader.
  float scale = 1.0f;
  if (width > 0 && height > 0) scale = std::min(float(width) / w, float(height) / h);
  else if (width > 0) scale = float(width) / w;
  else if (height > 0) scale = float(height) / h;
  *outWidth = int(std::ceil(w * scale));
  *outHeight = int(std::ceil(h * scale));
  return *outWidth > 0 && *outHeight > 0;
}

std::shared_ptr<Texture> TextureCache::Load(const std::string& path, int width, int height) {
  auto key = std::make_tuple(path, width, height);
  if (auto it = textures_.find(key); it != textures_.end()) {
    Entry& e = it->second;
    // Prefetched at another scale, and not handed out since: its making at
    // the wrong size (done or not) is let go.
    const bool rescaled = prefetch_ && e.prefetchedAt != prefetchScale_ && e.texture.use_count() == 1;
    if (!rescaled) {
      // A scene that asks again, after its pixels were dropped: made ahead
      // once more, as when first asked for.
      if (prefetch_ && !e.texture->resident()) e.texture->Prefetch();
      return e.texture;
    }
    textures_.erase(it);
  }
  std::filesystem::path file = path;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) file = assets_.Find(path);
  if (file.empty()) {
    Log::Warning("render: picture not found: " + path);
    return nullptr;
  }
  std::string error;
  auto texture = deferred_ ? LoadTextureDeferred(file, width, height, &error, prefetch_, prefetchScale_)
                           : LoadTexture(file, width, height, &error);
  if (!texture) {
    Log::Warning("render: cannot load picture " + error);
    return nullptr;
  }
  textures_[key] = {texture, deferred_ && prefetch_ ? prefetchScale_ : 0.0f};
  return texture;
}

size_t TextureCache::residentBytes() const {
  size_t bytes = 0;
  for (const auto& [key, e] : textures_)
    if (e.texture && e.texture->resident()) bytes += e.texture->bitmap().pixels.size() * sizeof(Rgba8);
  return bytes;
}

size_t TextureCache::PurgePixels() {
  size_t freed = 0;
  for (const auto& [key, e] : textures_) {
    const std::shared_ptr<Texture>& texture = e.texture;
    if (!texture || !texture->resident()) continue;
    const size_t bytes = texture->bitmap().pixels.size() * sizeof(Rgba8);
    if (texture->Purge()) freed += bytes;
  }
  return freed;
}

std::shared_ptr<Sprite> TextureCache::LoadSprite(const std::string& path, float pixelsPerUnit, Vec2 pivot, int width,
                                                 int height) {
  return Sprite::Create(Load(path, width, height), pixelsPerUnit, pivot);
}

}  // namespace engine
