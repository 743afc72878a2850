// Renderer in the browser build, where frames are drawn by WebGlRenderer
// and SDL's renderers do not exist: neither a window's nor an off-screen
// one can be made (CreateSoftware and Wrap give null, with a warning), so
// the members below run on no object; they are here because the render
// pass and the screenshot tool name them.
#if defined(__EMSCRIPTEN__)
#include "engine/render/Renderer.h"

#include "engine/base/Log.h"

// The desktop renderer's vertex list is never filled here; its element type
// only has to be complete for the list to be destroyed.
struct SDL_Vertex {};

namespace engine {

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* target, int width, int height)
    : renderer_(renderer), target_(target), width_(width), height_(height) {}

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::CreateSoftware(int width, int height) {
  Log::Warning("render: no off-screen " + std::to_string(width) + "x" + std::to_string(height) +
               " renderer in the browser");
  return nullptr;
}

std::unique_ptr<Renderer> Renderer::Wrap(SDL_Renderer*, int, int) { return nullptr; }

void Renderer::SetOutputSize(int, int) {}
Vec2 Renderer::OutputToDevice(float x, float y) const { return {x, float(height_) - y}; }
void Renderer::SetLayerCache(bool) {}
void Renderer::Clear(Color) {}
void Renderer::Draw(const DrawList&) { lastDrawCalls_ = 0; }
void Renderer::Present() {}
void Renderer::EndFrame() { ++frame_; }
std::shared_ptr<Texture> Renderer::ReadPixels() const { return nullptr; }
Rgba8 Renderer::ReadPixel(int, int) const { return {}; }

bool Renderer::SaveScreenshot(const std::filesystem::path& file) const {
  Log::Warning("render: no off-screen picture to write to " + file.string() + " in the browser");
  return false;
}

}  // namespace engine
#endif
