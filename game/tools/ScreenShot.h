// A developer tool for a desktop machine: Left Shift + G saves the rendered
// screen, alpha channel included, as a PNG named by the local date and time;
// Left Shift + C shows the next of a list of object templates, one at a
// time, in a fixed pose in front of the camera that shows the scene: held
// by that camera, its middle on the view's centre, turned 20 degrees from
// side-on towards the camera and tilted to show its top, sized to half the
// screen's width.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Task.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ScreenShot : public engine::Component {
public:
  // Scene-set: the templates to show, in order.
  std::vector<std::string> templates;
  // The local time used for file names (replaceable in tests).
  std::function<std::tm()> localTime;

  void Update() override;

  // The folder for raw data files shipped with the app: assets/ beside the
  // program when it is writable, else the data directory.
  std::filesystem::path OutputFolder() const;
  // "yyyy-MM-dd_HH-mm-ss.png".
  static std::string FileNameFor(const std::tm& time);
  engine::GameObject* shown() const { return obj.get(); }
  int templateIndex() const { return templateIndex_; }
  // The file the last capture wrote (empty before the first).
  const std::filesystem::path& lastFile() const { return lastFile_; }

  // Where the shown object stands without a camera to hold it.
  static constexpr engine::Vec3 kPosePosition{0, -0.48f, 0};
  static constexpr float kPoseYawDegrees = -20;
  // The pose held by a camera: distance in front of it (world units), the
  // share of the view's width the object spans, its turn and tilt (degrees).
  static constexpr float kOrthographicDistance = 20;
  static constexpr float kPerspectiveDistance = 6;
  static constexpr float kShareOfWidth = 0.5f;
  static constexpr float kTiltDegrees = 18;

private:
  engine::Task Capture();
  void ShowNext();
  void Pose(engine::GameObject& shown);

  int templateIndex_ = 0;
  engine::Ref<engine::GameObject> obj;
  std::filesystem::path lastFile_;
};
