// Where a world finds its files: the asset roots (the folders that hold the
// vehicle figures, UI pictures and sounds, searched in order) and the
// configuration folder (config/: settings.json, the local remote
// configuration). Each World carries its own, from its configuration; the
// program finds them relative to its executable (FindResourceDirs).
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {

class Assets {
public:
  Assets() = default;
  explicit Assets(std::vector<std::filesystem::path> roots);

  // Adds a root after the others (a root already held is not added twice).
  void AddRoot(const std::filesystem::path& root);
  const std::vector<std::filesystem::path>& roots() const { return roots_; }
  // The first existing root/relative; empty when none has it.
  std::filesystem::path Find(std::string_view relative) const;

private:
  std::vector<std::filesystem::path> roots_;
};

// The program's resource folders.
struct ResourceDirs {
  Assets assets;
  std::filesystem::path configDir;  // empty when none was found
};

// Resources of a program whose executable lies in exeDir, in this order:
//  1. assetsOverride / configOverride when not empty (the environment's
//     PONDRA_ASSETS_DIR / PONDRA_CONFIG_DIR, or a setting);
//  2. the folders named by exeDir/pondra-resources.json, the build tree's
//     pointer to the source tree: {"assets": [...], "config": "..."},
//     relative entries taken from exeDir;
//  3. the installed layout, exeDir/../share/pondra/{assets,config}.
ResourceDirs FindResourceDirs(const std::filesystem::path& exeDir, const std::filesystem::path& assetsOverride = {},
                              const std::filesystem::path& configOverride = {});

}  // namespace engine
