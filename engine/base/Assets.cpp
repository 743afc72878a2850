#include "engine/base/Assets.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<std::filesystem::path>& Roots() {
  static std::vector<std::filesystem::path> roots;
  return roots;
}
}  // namespace

void AddAssetRoot(const std::filesystem::path& root) {
  auto& roots = Roots();
  if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
}

const std::vector<std::filesystem::path>& AssetRoots() { return Roots(); }

std::filesystem::path FindAsset(std::string_view relative) {
  std::error_code ec;
  for (auto& root : Roots()) {
    auto p = root / relative;
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

}  // namespace engine
