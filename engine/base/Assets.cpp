/*
 * Builds the list of asset folders and looks files up in it. FindResourceDirs goes through its
 * sources from strongest to weakest: asset roots add up, while the config folder is settled by the
 * first source that gives one. Since Find takes the first hit, an earlier root hides same-named
 * files in later ones.
 */
#include "engine/base/Assets.h"

#include "engine/base/BoundedJson.h"
#include "engine/base/RegularFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {
namespace fs = std::filesystem;

namespace {
// pondra-resources.json names two or three folders.
constexpr std::uintmax_t kMaxPointerFileBytes = 64 << 10;
}  // namespace

Assets::Assets(std::vector<fs::path> roots) {
  for (auto& r : roots) AddRoot(r);
}

void Assets::AddRoot(const fs::path& root) {
  // Paths are compared as written, so "a/b" and "a/./b" count as two roots.
  if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) roots_.push_back(root);
}

fs::path Assets::Find(std::string_view relative) const {
  std::error_code ec;
  for (auto& root : roots_) {
    auto p = root / relative;
    // With ec, a check that fails counts as not found instead of throwing.
    if (fs::exists(p, ec)) return p;
  }
  return {};
}

ResourceDirs FindResourceDirs(const fs::path& exeDir, const fs::path& assetsOverride, const fs::path& configOverride) {
  ResourceDirs dirs;
  std::error_code ec;
  if (!assetsOverride.empty()) dirs.assets.AddRoot(assetsOverride);
  if (!configOverride.empty()) dirs.configDir = configOverride;

  auto fromExe = [&](const std::string& p) { return fs::path(p).is_absolute() ? fs::path(p) : exeDir / p; };
  FileContents pointer = ReadRegularFile(exeDir / "pondra-resources.json", kMaxPointerFileBytes);
  if (pointer.ok()) {
    auto parsed = ParseBoundedJson(pointer.bytes);
    if (parsed && parsed->is_object()) {
      const nlohmann::json& j = *parsed;
      if (auto it = j.find("assets"); it != j.end() && it->is_array())
        for (auto& root : *it)
          if (root.is_string()) dirs.assets.AddRoot(fromExe(root.get<std::string>()));
      if (auto it = j.find("config"); it != j.end() && it->is_string() && dirs.configDir.empty())
        dirs.configDir = fromExe(it->get<std::string>());
    }
  }

  // Normalizing works on the text alone: /usr/bin gives /usr/share/pondra.
  fs::path share = (exeDir / ".." / "share" / "pondra").lexically_normal();
  // Installed folders must exist to count; overrides and pointer entries are taken as given.
  if (fs::is_directory(share / "assets", ec)) dirs.assets.AddRoot(share / "assets");
  if (dirs.configDir.empty() && fs::is_directory(share / "config", ec)) dirs.configDir = share / "config";
  return dirs;
}

}  // namespace engine
