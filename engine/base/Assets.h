// Asset lookup: files under assets/ are found through a list of roots (the
// source tree's assets/, the build tree's generated assets/, an installed
// copy), searched in the order added.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {

void AddAssetRoot(const std::filesystem::path& root);
const std::vector<std::filesystem::path>& AssetRoots();
// The first existing root/relative; empty when none has it.
std::filesystem::path FindAsset(std::string_view relative);

}  // namespace engine
