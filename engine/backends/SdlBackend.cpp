// The desktop window: a portrait window scaled to fit the display, drawn at
// the device profile's resolution (SDL's logical size letterboxes it), the
// left mouse button or a touch as the one finger, frames paced to the
// world's target frame rate.
#include "engine/backends/Backend.h"

#include "engine/base/Log.h"
#include "engine/base/UrlOpener.h"
#include "engine/net/JavaBridge.h"
#include "engine/render/Renderer.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Keyboard.h"
#include "engine/ui/RenderSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <optional>

namespace engine {
namespace {

class SdlBackend final : public Backend {
public:
  ~SdlBackend() override {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(World& world, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    const DeviceProfile& d = world.device();
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    double scale = std::min({1.0, 0.92 * usable.h / d.height, 0.92 * usable.w / d.width});
    int ww = std::max(180, int(d.width * scale)), wh = std::max(320, int(d.height * scale));
    window_ = SDL_CreateWindow("Pondra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      if (error) *error = std::string("SDL window: ") + SDL_GetError();
      return false;
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
      if (error) *error = std::string("SDL renderer: ") + SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(sdlRenderer_, d.width, d.height);
    renderer_ = Renderer::Wrap(sdlRenderer_, d.width, d.height);
    height_ = d.height;
    width_ = d.width;
    last_ = SDL_GetPerformanceCounter();
    world.urlOpener = [](const std::string& url) {
      std::string error;
      if (!SpawnUrlOpener(DesktopUrlFor(url), &error)) Log::Warning("OpenURL: " + error);
    };
    JavaBridge::Of(world).clipboardWriter = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    return true;
  }

  // The keys the game reads, by their place on the keyboard.
  static std::optional<Key> KeyOf(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return Key(int(Key::A) + (code - SDL_SCANCODE_A));
    switch (code) {
      case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
      case SDL_SCANCODE_RSHIFT: return Key::RightShift;
      case SDL_SCANCODE_LCTRL: return Key::LeftControl;
      case SDL_SCANCODE_RCTRL: return Key::RightControl;
      case SDL_SCANCODE_SPACE: return Key::Space;
      case SDL_SCANCODE_RETURN: return Key::Return;
      case SDL_SCANCODE_ESCAPE: return Key::Escape;
      default: return std::nullopt;
    }
  }

  bool PumpEvents(World& world) override {
    if (world.screenNeverSleeps) SDL_DisableScreenSaver();
    InputSystem& input = InputSystem::Of(world);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
            mouseDown_ = true;
            input.PointerDown(float(e.button.x), float(height_ - e.button.y));
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
            input.PointerMove(float(e.motion.x), float(height_ - e.motion.y));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
            mouseDown_ = false;
            input.PointerUp(float(e.button.x), float(height_ - e.button.y));
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // One finger: the first one down; the others are ignored.
          if (e.type == SDL_FINGERDOWN && finger_ < 0) finger_ = e.tfinger.fingerId;
          if (e.tfinger.fingerId != finger_) break;
          float x = e.tfinger.x * width_, y = (1 - e.tfinger.y) * height_;
          if (e.type == SDL_FINGERDOWN) input.PointerDown(x, y);
          else if (e.type == SDL_FINGERMOTION) input.PointerMove(x, y);
          else {
            input.PointerUp(x, y);
            finger_ = -1;
          }
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (e.key.repeat) break;
          if (auto key = KeyOf(e.key.keysym.scancode)) {
            if (e.type == SDL_KEYDOWN) Keyboard::Of(world).KeyDown(*key);
            else Keyboard::Of(world).KeyUp(*key);
          }
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) world.SetApplicationPaused(true);
          else if (e.window.event == SDL_WINDOWEVENT_RESTORED) world.SetApplicationPaused(false);
          break;
        default: break;
      }
    }
    return true;
  }

  double NextFrameSeconds() override {
    // Pace to the target frame rate (vsync may already have).
    int fps = 60;
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 target = freq / Uint64(fps);
    Uint64 now = SDL_GetPerformanceCounter();
    if (now - last_ < target) {
      Uint32 ms = Uint32((target - (now - last_)) * 1000 / freq);
      if (ms > 1) SDL_Delay(ms - 1);
      while (SDL_GetPerformanceCounter() - last_ < target) {
      }
      now = SDL_GetPerformanceCounter();
    }
    double seconds = double(now - last_) / double(freq);
    last_ = now;
    return std::min(seconds, 0.1);  // a stall (window drag) is not a leap in time
  }

  void Present(World& world) override {
    RenderSystem::Of(world).Render(*renderer_);
    renderer_->Present();
  }

  bool headless() const override { return false; }

private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  int width_ = 0, height_ = 0;
  bool mouseDown_ = false;
  SDL_FingerID finger_ = -1;
  Uint64 last_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(World& world, std::string* error) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(world, error)) return nullptr;
  return backend;
}

}  // namespace engine
