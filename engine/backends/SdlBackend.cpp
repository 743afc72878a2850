// The desktop window: a portrait window scaled to fit the display, drawn at
// the window's own pixel size (the device profile's screen scaled to fit,
// letterboxed), the left mouse button or a touch as the one finger, frames
// paced to the world's target frame rate by vsync or by sleeping. Machines
// without a graphics device draw with SDL's software renderer.
#include "engine/backends/Backend.h"

#include "engine/base/Log.h"
#include "engine/base/DesktopUrlOpener.h"
#include "engine/sdk/JavaBridge.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Keyboard.h"
#include "engine/ui/RenderSystem.h"

#include <SDL2/SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(PONDRA_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>
#include <thread>

namespace engine {
namespace {

// Whether the machine has a graphics device OpenGL could draw with: on Linux
// a DRM node or NVIDIA's device; elsewhere taken for granted.
bool HasGraphicsDevice() {
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec) || std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}

// The window's size on a display whose usable area is `usable`: the device's
// screen scaled to fit 92 % of it, never larger than the device's own.
SDL_Point WindowSize(const DeviceProfile& d, const SDL_Rect& usable) {
  const double scale = std::min({1.0, 0.92 * usable.h / d.height, 0.92 * usable.w / d.width});
  return {std::max(180, int(d.width * scale)), std::max(320, int(d.height * scale))};
}

// The scale the renderer draws the device's screen at in a window of w x h
// pixels (SdlRenderer's rule).
float OutputScale(const DeviceProfile& d, int w, int h) {
  return std::min(float(w) / float(d.width), float(h) / float(d.height));
}

#if defined(PONDRA_HAVE_X11)
// The connection the display was asked through, kept until SDL has made its
// own: an X server with no other client resets when the last one leaves
// (Xvfb, a kiosk's server), and SDL's connection would wait for that.
struct HeldDisplay {
  Display* display = nullptr;
  ~HeldDisplay() { Close(); }
  void Close() {
    if (display) XCloseDisplay(display);
    display = nullptr;
  }
};
HeldDisplay heldDisplay;
void ReleaseHeldDisplay() { heldDisplay.Close(); }

// The usable area of the display SDL opens its window on (its display 0:
// the primary output, else the first one lit; less the desktop's panels, as
// _NET_WORKAREA tells), asked of the X server directly: a few round trips,
// against the tens of milliseconds SDL's video start takes. Nothing when SDL
// would not use X or the server cannot be reached.
std::optional<SDL_Rect> XDisplayUsableBounds() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked && std::string_view(asked) != "x11") return std::nullopt;
  const char* name = SDL_getenv("DISPLAY");
  if (!name || !*name) return std::nullopt;
  Display* display = XOpenDisplay(name);
  if (!display) return std::nullopt;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  SDL_Rect bounds{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  int event = 0, error = 0;
  if (XRRQueryExtension(display, &event, &error)) {
    if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root)) {
      const RROutput primary = XRRGetOutputPrimary(display, root);
      bool found = false;
      for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < res->noutput && !found; ++i) {
          if (pass == 0 && res->outputs[i] != primary) continue;
          XRROutputInfo* output = XRRGetOutputInfo(display, res, res->outputs[i]);
          if (output && output->connection == RR_Connected && output->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, output->crtc)) {
              if (crtc->width > 0 && crtc->height > 0) {
                bounds = {crtc->x, crtc->y, int(crtc->width), int(crtc->height)};
                found = true;
              }
              XRRFreeCrtcInfo(crtc);
            }
          }
          if (output) XRRFreeOutputInfo(output);
        }
      }
      XRRFreeScreenResources(res);
    }
  }
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
  if (workArea != None &&
      XGetWindowProperty(display, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &items, &left, &data) ==
          Success &&
      data && format == 32 && items >= 4) {
    const long* p = reinterpret_cast<const long*>(data);
    const SDL_Rect area{int(p[0]), int(p[1]), int(p[2]), int(p[3])};
    SDL_Rect both{};
    bounds = SDL_IntersectRect(&bounds, &area, &both) ? both : SDL_Rect{};
  }
  if (data) XFree(data);
  heldDisplay.Close();
  heldDisplay.display = display;
  if (bounds.w <= 0 || bounds.h <= 0) return std::nullopt;
  return bounds;
}
#else
std::optional<SDL_Rect> XDisplayUsableBounds() { return std::nullopt; }
void ReleaseHeldDisplay() {}
#endif

class SdlBackend final : public Backend {
public:
  ~SdlBackend() override {
    if (world_) world_->sceneEvents.Remove(sceneHandler_);
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(World& world, std::string* error) {
#if defined(__GLIBC__)
    // The rasterising threads each take an arena of the allocator of their
    // own, which keeps what they freed: one arena for all of them keeps a
    // window some 13 MiB smaller over two minutes of play, at no cost a frame.
    mallopt(M_ARENA_MAX, 2);
#endif
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ReleaseHeldDisplay();
    if (!started) {
      if (error) *error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a window
    // nobody sees is no window (unless SDL_VIDEODRIVER asked for one).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && !(asked && *asked) && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
      if (error) *error = std::string("no display to open a window on (SDL found only its '") + driver + "' video driver)";
      return false;
    }
    const DeviceProfile& d = world.device();
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    const SDL_Point size = WindowSize(d, usable);
    window_ = SDL_CreateWindow("Pondra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      if (error) *error = std::string("SDL window: ") + SDL_GetError();
      return false;
    }
    // SDL's software renderer shows its frames through the window system's
    // shared memory, not through an OpenGL texture (whose set-up SDL would
    // otherwise probe at start, and which costs a copy a frame); a setting
    // in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Without a graphics device OpenGL is a software rasteriser too, one
    // that costs some 85 MB of libraries and more CPU than SDL's own for the
    // same picture: draw with SDL's. SDL_RENDER_DRIVER in the environment
    // still wins.
    if (!HasGraphicsDevice()) SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // Mesa's llvmpipe, when OpenGL is a software rasteriser all the same
    // (asked for, or a device without 3D), starts a thread per core, which
    // for a window of this size cost more in handing work round than they
    // save: one rasterising thread keeps the main thread free at less than
    // half the CPU. A setting of the user's own stays.
    SDL_setenv("LP_NUM_THREADS", "1", 0);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
      if (error) *error = std::string("SDL renderer: ") + SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_ = SdlRenderer::Wrap(sdlRenderer_, d.width, d.height);
    // Every picture a window shows is drawn soon: rasterise them side by
    // side from the moment they are asked for, and each only once (those
    // asked for at a guessed scale that proved wrong are asked for again).
    if (auto* pictures = world.Get<TextureCache>(); !pictures) {
      world.Emplace<TextureCache>().SetDeferred(true, true, renderer_->outputScale());
    } else if (pictures->prefetching() && pictures->prefetchScale() != renderer_->outputScale()) {
      pictures->SetDeferred(true, true, renderer_->outputScale());
    }
    last_ = SDL_GetPerformanceCounter();
    world.SetUrlOpener(std::make_unique<DesktopUrlOpener>());
    JavaBridge::Of(world).clipboardWriter = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    sceneHandler_ = world.sceneEvents.Add([this](Scene*, bool loaded) {
      // The frame after an unload draws what stays: what it does not draw
      // goes before the next scene makes its own.
      if (!loaded) framesToDrop_ = 1;
      framesToTrim_ = kTrimAfterSceneFrames;
    });
    world_ = &world;
    return true;
  }

  // Hands the heap's free pages back to the system. A scene change frees
  // the pictures, copies and objects of the last scene, and the rasterising
  // threads free what they made, but the allocator keeps the pages (some
  // 60 MiB after a minute of play); a window would grow from scene to scene.
  void TrimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }

  // A window point (mouse coordinates, origin top-left) in device pixels.
  Vec2 ToDevice(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    return renderer_->OutputToDevice(x * float(ow) / float(std::max(ww, 1)), y * float(oh) / float(std::max(wh, 1)));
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
      case SDL_SCANCODE_ESCAPE:
      case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back button is the back key too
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
            Vec2 p = ToDevice(float(e.button.x), float(e.button.y));
            input.PointerDown(p.x, p.y);
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
            Vec2 p = ToDevice(float(e.motion.x), float(e.motion.y));
            input.PointerMove(p.x, p.y);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
            mouseDown_ = false;
            Vec2 p = ToDevice(float(e.button.x), float(e.button.y));
            input.PointerUp(p.x, p.y);
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // One finger: the first one down; the others are ignored.
          if (e.type == SDL_FINGERDOWN && finger_ < 0) finger_ = e.tfinger.fingerId;
          if (e.tfinger.fingerId != finger_) break;
          int ww = 1, wh = 1;
          SDL_GetWindowSize(window_, &ww, &wh);
          Vec2 p = ToDevice(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
          if (e.type == SDL_FINGERDOWN) input.PointerDown(p.x, p.y);
          else if (e.type == SDL_FINGERMOTION) input.PointerMove(p.x, p.y);
          else {
            input.PointerUp(p.x, p.y);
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
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int ow = 0, oh = 0;
            if (SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh) == 0) renderer_->SetOutputSize(ow, oh);
          }
          break;
        default: break;
      }
    }
    return true;
  }

  double NextFrameSeconds() override {
    // Pace to the target frame rate by sleeping out the rest of the frame
    // (vsync may already have waited); never by spinning.
    int fps = 60;
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 target = freq / Uint64(fps);
    Uint64 now = SDL_GetPerformanceCounter();
    if (now - last_ < target) {
      const double rest = double(target - (now - last_)) / double(freq);
      std::this_thread::sleep_for(std::chrono::duration<double>(rest));
      now = SDL_GetPerformanceCounter();
    }
    double seconds = double(now - last_) / double(freq);
    last_ = now;
    return std::min(seconds, 0.1);  // a stall (window drag) is not a leap in time
  }

  void Present(World& world) override {
    RenderSystem::Of(world).Render(*renderer_);
    renderer_->Present();
    // The copies of pictures of a scene that is gone.
    if (framesToDrop_ > 0 && --framesToDrop_ == 0) renderer_->DropUndrawn(SdlRenderer::kKeptAfterSceneBytes);
    // Some frames after a scene change (its objects gone, the first frames
    // of the next one drawn), and now and then for the copies of pictures
    // that the renderer let go.
    ++framesSinceTrim_;
    if ((framesToTrim_ > 0 && --framesToTrim_ == 0) || framesSinceTrim_ >= kTrimEveryFrames) {
      TrimHeap();
      framesSinceTrim_ = 0;
    }
  }

  bool headless() const override { return false; }

private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  bool mouseDown_ = false;
  SDL_FingerID finger_ = -1;
  Uint64 last_ = 0;
  static constexpr int kTrimAfterSceneFrames = 30;
  static constexpr int kTrimEveryFrames = 600;
  World* world_ = nullptr;
  int sceneHandler_ = 0;
  int framesToDrop_ = 0;
  int framesToTrim_ = 0;
  int framesSinceTrim_ = 0;
};

}  // namespace

bool PrepareSdlPictures(World& world) {
  if (world.Get<TextureCache>()) return false;
  const std::optional<SDL_Rect> usable = XDisplayUsableBounds();
  if (!usable) return false;
  const SDL_Point size = WindowSize(world.device(), *usable);
  world.Emplace<TextureCache>().SetDeferred(true, true, OutputScale(world.device(), size.x, size.y));
  return true;
}

std::unique_ptr<Backend> CreateSdlBackend(World& world, std::string* error) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(world, error)) return nullptr;
  return backend;
}

}  // namespace engine
