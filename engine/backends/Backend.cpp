/*
 * Sets up a world's services, saves its picture and provides a backend without a window, whose
 * frame time is constant and whose event and drawing steps do nothing.
 */
#include "engine/backends/Backend.h"

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/world2d/Physics2D.h"
#include "engine/ui/RenderSystem.h"

namespace engine {

void InstallEngineServices(World& world) {
  InputSystem::Of(world);
  Physics2D::Of(world);
  RenderSystem::Of(world);
  // A world that already has an AudioSystem keeps it.
  if (!world.Get<AudioSystem>()) world.Emplace<AudioSystem>(world);
}

bool SaveScreenshot(World& world, const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code ec;
    // Errors land in ec instead of throwing; the result comes from the renderer alone.
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  return RenderSystem::Of(world).SaveScreenshot(file);
}

namespace {
class HeadlessBackend final : public Backend {
public:
  // Never reports a closed game, so the caller must end the run.
  bool PumpEvents(World&) override { return true; }
  double NextFrameSeconds() override { return 1.0 / 60.0; }
  void Present(World&) override {}
  bool headless() const override { return true; }
};
}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace engine
