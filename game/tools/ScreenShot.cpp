/*
 * Polls two key chords each frame: one starts a coroutine that waits for the end of the frame,
 * renders into the offscreen renderer and writes the pixels to a PNG, the other swaps the object
 * on show for the next template. The template index only grows, so the list is walked once, while
 * the reference to the shown object lets the next press remove it.
 */
#include "game/tools/ScreenShot.h"

#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "engine/input/Keyboard.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RenderSystem.h"
#include "engine/world2d/Camera.h"
#include "engine/world3d/ExtrudedPicture3D.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}

bool Writable(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

}  // namespace

void ScreenShot::Update() {
  engine::Keyboard& keys = engine::Keyboard::Of(world());
  const bool shift = keys.GetKey(engine::Key::LeftShift);
  if (shift && keys.GetKeyDown(engine::Key::G)) StartTask(Capture());
  if (shift && keys.GetKeyDown(engine::Key::C)) ShowNext();
}

std::filesystem::path ScreenShot::OutputFolder() const {
  std::error_code ec;
  // On Linux this link names the running program; if it can't be read, ec is set and the data
  // directory is used.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "assets";
    if (Writable(beside)) return beside;
  }
  return world().dataDir();
}

std::string ScreenShot::FileNameFor(const std::tm& t) {
  char name[40];
  // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000 and 01.
  std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d.png", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

engine::Task ScreenShot::Capture() {
  co_await engine::EndOfFrame{};
  engine::RenderSystem& render = engine::RenderSystem::Of(world());
  engine::Renderer* renderer = render.offscreen();
  if (!renderer) {
    engine::Log::Error("ScreenShot: no renderer to capture the screen");
    co_return;
  }
  render.Render(*renderer);
  std::shared_ptr<engine::Texture> pixels = renderer->ReadPixels();  // alpha as drawn
  const std::filesystem::path file = OutputFolder() / FileNameFor(localTime ? localTime() : LocalNow());
  if (!pixels || !pixels->SavePng(file)) {
    engine::Log::Error("ScreenShot: cannot write " + file.string());
    co_return;
  }
  lastFile_ = file;
}

void ScreenShot::ShowNext() {
  // The old object goes first, even when the list is used up, so one more press after the last
  // template clears the view.
  if (engine::GameObject* shown = obj.get()) {
    world().DestroyImmediate(shown);
    obj.reset();
  }
  if (templateIndex_ >= int(templates.size())) return;
  engine::GameObject* made = world().Instantiate(templates[size_t(templateIndex_)]);
  if (made) {
    Pose(*made);
    obj = made;
  }
  // Advances even when nothing was made, so a template that fails is passed over at the next press
  // rather than tried again.
  ++templateIndex_;
}

void ScreenShot::Pose(engine::GameObject& shown) {
  engine::Transform& t = shown.transform();
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) {
    t.SetPosition(kPosePosition);
    t.SetEulerAngles({0, kPoseYawDegrees, 0});
    return;
  }
  // Its size from its body, if it has one (vehicles are 1.5 to 2.6 long).
  float length = 2, height = 1;
  if (auto* body = shown.GetComponent<engine::ExtrudedPicture3D>()) length = body->length(), height = body->height;
  const float distance = camera->orthographic ? kOrthographicDistance : kPerspectiveDistance;
  const float viewHeight = camera->orthographic
                               ? 2 * camera->orthographicSize
                               : 2 * distance * std::tan(camera->fieldOfView * 0.5f * engine::kPi / 180);
  // An orthographic size of 5 gives a view 10 high; at an aspect of 0.5 it is 5 wide, the object's
  // share is 2.5, and a body 2 long gets scale 1.25.
  const float scale = kShareOfWidth * viewHeight * camera->aspect() / length;
  t.SetParent(&camera->transform(), false);
  t.localScale = {scale, scale, scale};
  // Nose to the right (a quarter turn), turned towards the camera, then tilted back.
  t.localRotation = engine::Quat::AngleAxis(-kTiltDegrees, engine::Vec3::Right()) *
                    engine::Quat::AngleAxis(90 - kPoseYawDegrees, engine::Vec3::Up());
  // Shifts the object by its rotated, scaled half height, so that the point half a height above
  // its origin, not the origin itself, lands on the view axis.
  t.localPosition = t.localRotation * engine::Vec3{0, -height * 0.5f * scale, 0} + engine::Vec3{0, 0, distance};
}
