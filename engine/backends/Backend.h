// Backends run a World: headless (no window, no audio device, exactly 1/60 s
// a frame, as fast as the CPU allows) or an SDL2 desktop window (portrait,
// scaled to fit the display, resizable, the mouse as the one finger, the SDL
// audio device). Both draw through the same renderer.
#pragma once
#include "engine/core/World.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// Makes the services every running world needs: input, 2D physics,
// rendering and audio (silent output in headless worlds).
void InstallEngineServices(World& world);

class Backend {
public:
  virtual ~Backend() = default;
  // Handles window and input events; false once the player closed the game.
  virtual bool PumpEvents(World& world) = 0;
  // Real seconds the next frame stands for (headless: exactly 1/60).
  virtual double NextFrameSeconds() = 0;
  // Draws the frame that was just stepped (headless: nothing).
  virtual void Present(World& world) = 0;
  virtual bool headless() const = 0;
};

std::unique_ptr<Backend> CreateHeadlessBackend();
// Null with *error set when no window can be opened.
std::unique_ptr<Backend> CreateSdlBackend(World& world, std::string* error);
// Before the window opens (its video system takes tens of milliseconds to
// start): guesses the scale the window will draw at from the display, so
// that pictures asked for from now on are rasterised for it meanwhile. The
// window, once open, asks again for those guessed wrong. False when no
// guess could be made (the pictures wait for the window).
bool PrepareSdlPictures(World& world);

// Renders the world's current frame with the software renderer to a PNG.
bool SaveScreenshot(World& world, const std::filesystem::path& file);

}  // namespace engine
